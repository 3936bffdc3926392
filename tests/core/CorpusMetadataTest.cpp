// Real recorder, DAW and tagger files show their metadata decoded: a row of
// each kind, as the chart gives it to the window and to --json.
#include "chart/ChunkChartEntry.h"
#include "clinic/Clinic.h"
#include "core/RecordingWindow.h"
#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace auscult {
namespace {

namespace fs = std::filesystem;

struct DecodedRow {
  const char* file;
  const char* chunk;   // its ID
  const char* nameKey;  // the first row with this key, or the name of a row from the file
  const char* value;
};

// Rows of one file stand together, yet each row admits its file afresh, so their order does not
// matter. IDs are four characters with their blanks and case: "id3 " in WAVE and "ID3 " in AIFF
// are different chunks.
const DecodedRow kRows[] = {
    {"Zeugma440__atldotnet/broadcastwave_bext_iXML.wav", "bext", "gSCENE", "66a"},
    {"Zeugma440__atldotnet/broadcastwave_bext_iXML.wav", "bext", "Doctor_bext_timecode", "23:38:55:20"},
    {"Zeugma440__atldotnet/broadcastwave_bext_iXML.wav", "iXML", "Doctor_iXML_scene", "21"},
    {"Zeugma440__atldotnet/broadcastwave_bext_iXML.wav", "iXML", "Doctor_iXML_timecodeRate", "24000/1001"},
    {"Zeugma440__atldotnet/broadcastwave_bext_iXML.wav", "iXML", "Doctor_iXML_track", "1: Mid"},
    {"Zeugma440__atldotnet/broadcastwave_bext_info.wav", "bext", "Doctor_bext_loudnessValue", "1.23 LUFS"},
    {"Zeugma440__atldotnet/broadcastwave_bext_info.wav", "bext", "Doctor_bext_historyPart_mode", "dual-mono"},
    {"Zeugma440__atldotnet/broadcastwave_bext_info.wav", "LIST", "Doctor_INFO_IART", "info.IART"},
    {"Zeugma440__atldotnet/broadcastwave_bext_info.wav", "id3 ", "Doctor_ID3_version", "2.4.0"},
    {"AudioKit__AudioKit/drumloop.wav", "cue ", "Doctor_marker", "0 (00:00:00.000) “Tempo: 70.0”"},
    {"AudioKit__AudioKit/drumloop.wav", "LIST", "Doctor_adtl_label", "Tempo: 70.0"},
    {"ebu__ebu_adm_renderer/test_bwf.wav", "chna", "Doctor_chna_trackCount", "4"},
    {"ebu__ebu_adm_renderer/test_bwf.wav", "axml", "Doctor_ADM_objects", "5"},
    {"metabrainz__picard/foobar2k.aiff", "ID3 ", "Doctor_ID3_version", "2.3.0"},
};

fs::path corpusFiles()
{
  return fs::path(AUSCULT_CORPUS_DIR) / "files";
}

TEST(CorpusMetadata, RealFilesShowTheirMetadataDecoded)
{
  if (!fs::exists(corpusFiles())) {
    const char* ci = std::getenv("CI");
    // On a CI machine a missing corpus is a failure, since a skip there would pass unnoticed;
    // elsewhere the test is only skipped.
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << "no corpus at " << corpusFiles();
    GTEST_SKIP() << "no corpus at " << corpusFiles();
  }
  // One clinic serves all the rows, so this also needs each admission to replace the chart of the
  // file before.
  RecordingWindow window;
  Clinic clinic(window);
  for (const DecodedRow& row : kRows) {
    SCOPED_TRACE(std::string(row.file) + " " + row.chunk + " " + row.nameKey);
    clinic.admitPatient(corpusFiles() / row.file);
    // Stays in place when no chunk or no row matches, so the comparison below fails with a
    // readable text.
    std::string found = "(no row)";
    for (const auto& entry : clinic.chart()) {
      // The chart mixes kinds of entry; the cast gives null for those that are not chunks.
      const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get());
      if (!chunk || stringWithFourCharCode(chunk->code()) != row.chunk)
        continue;
      for (const ChartEntryContent& content : chunk->contents()) {
        // A row named by the program is found by its key. A row whose name comes from the file has
        // an empty key and is found by its plain name, as "gSCENE" is.
        if (content.name().key == row.nameKey || (content.name().key.empty() && content.plainName() == row.nameKey)) {
          found = content.plainValue();
          break;
        }
      }
      // Only the first chunk with this ID is searched. In a file with two LIST chunks, a row of
      // the second would not be found.
      break;
    }
    EXPECT_EQ(found, row.value);
  }
}

TEST(CorpusMetadata, ChunksOtherProgramsWriteAreNamed)
{
  // Skips even under CI, where the test above already fails for the same missing folder.
  if (!fs::exists(corpusFiles()))
    GTEST_SKIP() << "no corpus at " << corpusFiles();
  const struct {
    const char* file;
    const char* chunk;
    // Compared as a key, so the wording of the title can change without touching these cases. The
    // key for "_PMX" has no underscore of its own from the ID.
    const char* titleKey;
  } cases[] = {
      {"AudioKit__AudioKit/0001_1-16.wav", "LGWV", "KnownChunk_LGWV_title"},
      {"AudioKit__AudioKit/0001_1-16.wav", "PEAK", "KnownChunk_PEAK_title"},
      {"Zeugma440__atldotnet/cart.wav", "cart", "KnownChunk_cart_title"},
      {"Zeugma440__atldotnet/cart.wav", "_PMX", "KnownChunk_PMX_title"},
  };
  RecordingWindow window;
  Clinic clinic(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.chunk);
    clinic.admitPatient(corpusFiles() / c.file);
    // Remains if the chart has no chunk of that ID, which tells a missing chunk from a wrongly
    // named one.
    std::string title = "(no chunk)";
    for (const auto& entry : clinic.chart()) {
      const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get());
      if (chunk && stringWithFourCharCode(chunk->code()) == c.chunk) {
        title = chunk->chunkTitle().key;
        break;
      }
    }
    EXPECT_EQ(title, c.titleKey);
  }
}

}  // namespace
}  // namespace auscult
