# Turns resource files into a C++ source file that holds their bytes, so the
# binaries carry their templates and string tables with them.
set(AUSCULT_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesScript.cmake)

function(auscult_embed_resources OUTPUT BASE_DIR)
  set(files ${ARGN})
  add_custom_command(
    OUTPUT ${OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${OUTPUT} -DBASE_DIR=${BASE_DIR}
            "-DFILES=${files}" -P ${AUSCULT_EMBED_SCRIPT}
    DEPENDS ${files} ${AUSCULT_EMBED_SCRIPT}
    COMMENT "Embedding resources"
    VERBATIM)
endfunction()
