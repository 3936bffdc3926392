#pragma once

#include "platform/FourCharCode.h"

#include <cstdint>
#include <string_view>

namespace auscult {

// A chunk that programs write beside the audio and that no reader decodes:
// its ID and the keys of its title (what it is, and who writes it) and of
// its description. Their rows name them and show their bytes as data.
struct KnownChunk {
  uint32_t code;
  std::string_view titleKey;
  std::string_view descriptionKey;
};

inline constexpr KnownChunk kKnownChunks[] = {
    {fourCharCode("minf"), "KnownChunk_minf_title", "KnownChunk_minf_description"},
    {fourCharCode("elm1"), "KnownChunk_elm1_title", "KnownChunk_elm1_description"},
    {fourCharCode("regn"), "KnownChunk_regn_title", "KnownChunk_regn_description"},
    {fourCharCode("umid"), "KnownChunk_umid_title", "KnownChunk_umid_description"},
    {fourCharCode("DGDA"), "KnownChunk_DGDA_title", "KnownChunk_DGDA_description"},
    {fourCharCode("LGWV"), "KnownChunk_LGWV_title", "KnownChunk_LGWV_description"},
    {fourCharCode("LGBM"), "KnownChunk_LGBM_title", "KnownChunk_LGBM_description"},
    {fourCharCode("PEAK"), "KnownChunk_PEAK_title", "KnownChunk_PEAK_description"},
    {fourCharCode("levl"), "KnownChunk_levl_title", "KnownChunk_levl_description"},
    {fourCharCode("_PMX"), "KnownChunk_PMX_title", "KnownChunk_PMX_description"},
    {fourCharCode("FLLR"), "KnownChunk_FLLR_title", "KnownChunk_FLLR_description"},
    {fourCharCode("PAD "), "KnownChunk_PAD_title", "KnownChunk_PAD_description"},
    {fourCharCode("junk"), "KnownChunk_junk_title", "KnownChunk_junk_description"},
    {fourCharCode("acid"), "KnownChunk_acid_title", "KnownChunk_acid_description"},
    {fourCharCode("cart"), "KnownChunk_cart_title", "KnownChunk_cart_description"},
    {fourCharCode("iXTC"), "KnownChunk_iXTC_title", "KnownChunk_iXTC_description"},
    {fourCharCode("dbmd"), "KnownChunk_dbmd_title", "KnownChunk_dbmd_description"},
    {fourCharCode("afsp"), "KnownChunk_afsp_title", "KnownChunk_afsp_description"},
    {fourCharCode("DISP"), "KnownChunk_DISP_title", "KnownChunk_DISP_description"},
    {fourCharCode("mext"), "KnownChunk_mext_title", "KnownChunk_mext_description"},
    {fourCharCode("qlty"), "KnownChunk_qlty_title", "KnownChunk_qlty_description"},
    {fourCharCode("link"), "KnownChunk_link_title", "KnownChunk_link_description"},
    {fourCharCode("plst"), "KnownChunk_plst_title", "KnownChunk_plst_description"},
    {fourCharCode("MD5 "), "KnownChunk_MD5_title", "KnownChunk_MD5_description"},
};

// The known chunk with CODE, or null.
constexpr const KnownChunk* findKnownChunk(uint32_t code)
{
  for (const KnownChunk& chunk : kKnownChunks) {
    if (chunk.code == code)
      return &chunk;
  }
  return nullptr;
}

}  // namespace auscult
