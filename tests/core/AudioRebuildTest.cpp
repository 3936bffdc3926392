/*
 * Rewrites audio files with a TreatmentOperation and compares the copies with the bytes expected
 * of them. Fixture builders put together WAVE, AIFF, CAF and Wave64 files whose padding, sizes or
 * counts are off; rewrite() runs the operation and gathers its error, progress and the folder's
 * files, and expectRebuilt() judges them. Further tests read cut-off files with
 * QORAudioFileReader, plan copies with AudioRebuild, and drive a QORAudioStream by hand: set
 * source, plan and destination, then initialize, start, stop and uninitialize. The last test sends
 * files made by sox, sndfile-convert and ffmpeg through the same rewrite.
 */
#include "repair/TreatmentOperation.h"

#include "rebuild/AudioRebuild.h"
#include "rebuild/QORAudioFileReader.h"
#include "repair/AudioStreamReader.h"
#include "repair/AudioStreamWriter.h"
#include "repair/QORAudioStream.h"
#include "platform/QORLocalizedString.h"
#include "support/AIFFFile.h"
#include "support/Bytes.h"
#include "support/CAFFile.h"
#include "support/ContainerBytes.h"
#include "support/Process.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"
#include "support/Wave64File.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <optional>

namespace auscult {
namespace {

using test::Bytes;
using test::TemporaryFolder;
using ByteList = std::vector<uint8_t>;
namespace fs = std::filesystem;

// ---- fixtures: chunks and files from the support builders ----

using test::aiffChunk;
using test::AIFFFile;
using test::cafChunk;
using test::cafData;
using test::CAFFile;
using test::commFields;
using test::fmtPCM;
using test::kNoPadding;
using test::kZeroPadding;
using test::riffChunk;
using test::RIFFFile;
using test::ssndFields;
using test::Wave64File;
using test::wave64Chunk;

// Fills the list with FIRST, FIRST + 1 and so on, so a byte that is lost, moved or repeated shows
// in a comparison. Starting at 1 keeps zero out of the first 255 bytes, which sets data apart from
// zero padding. The cast wraps in longer lists: in counting(277), byte 255 is 0 and byte 256 is 1
// again.
ByteList counting(size_t count, uint8_t first = 1)
{
  ByteList bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// Serves at two levels: it sets chunks one after the other in a file, and it builds one chunk's
// data from pieces, as join({counting(30), ByteList(6, 0)}) does for 36 bytes.
ByteList join(std::initializer_list<ByteList> parts)
{
  return test::joined(parts);
}

// CHUNKS must already hold headers, sizes and padding as the case wants them. The cases with a
// missing pad byte or an overlong size depend on their going in as given.
ByteList waveFile(const ByteList& chunks)
{
  return RIFFFile().raw(chunks);
}

// FORMTYPE is "AIFF" or "AIFC" and decides how long a COMM chunk may be: the same 300-byte COMM is
// expected back with 18 bytes under the first and 278 under the second.
ByteList aiffFile(const char* formType, const ByteList& chunks)
{
  return AIFFFile(formType).raw(chunks);
}

ByteList cafFile(const ByteList& chunks)
{
  return CAFFile().raw(chunks);
}

// The chunks have to come from w64Chunk(), since Wave64 names a chunk by a GUID and not by four
// characters.
ByteList w64File(const ByteList& chunks)
{
  return Wave64File().raw(chunks);
}

// A Wave64 chunk of a standard GUID, aligned to 8 when ALIGN.
ByteList w64Chunk(const char* name, const ByteList& data, bool align = true)
{
  // Without padding a chunk may end off the 8-byte grid: a 24-byte header and 5 bytes of data end
  // at 29, where the aligned chunk is filled up to 32.
  return wave64Chunk(name, data, align ? kZeroPadding : kNoPadding);
}

// "COMM": channels, frames, sample size, 44100 Hz.
ByteList comm(uint16_t channels, uint32_t frames, uint16_t bits)
{
  // The result is 18 bytes: 2 for the channels, 4 for the frames, 2 for the sample size and 10 for
  // the rate as an 80-bit float. For AIFF-C the caller has to append the compression type and
  // name.
  return commFields(channels, frames, bits);
}

// "SSND": offset, block size, sound data.
ByteList ssnd(const ByteList& sound)
{
  // The two fields take 4 bytes each, so 8 bytes of sound make 16 bytes of chunk data.
  return ssndFields(sound);
}

// "desc" for signed big-endian integer PCM at 44100 Hz.
ByteList descLPCM(uint32_t channels, uint32_t bits)
{
  // A packet of uncompressed audio is one frame, so its size follows from the arguments: 2
  // channels of 16 bits give 2 * 16 / 8 = 4 bytes. The division drops a remainder, so CHANNELS *
  // BITS has to be a multiple of 8.
  return test::Desc{.formatFlags = 2, .bytesPerPacket = channels * bits / 8, .channels = channels, .bits = bits};
}

// ---- running a rewrite ----

std::shared_ptr<Treatment> rewriteTreatment()
{
  auto treatment = std::make_shared<Treatment>();
  // This is the one setting made, so no change of format is asked for and what differs in a copy
  // comes from the rebuild.
  treatment->setRewrite(true);
  return treatment;
}

// What one run leaves behind, taken out of the operation so that a test can look at it after the
// operation is gone. No error means the run succeeded.
struct Rewrite {
  std::optional<QORError> error;
  float progress = 0;
  std::vector<std::string> entries;  // the folder's files afterwards
};

// Calls run() directly and reads the results once it has returned. The entries are those of
// FOLDER, so a leftover file is noticed when it lies there.
Rewrite rewrite(const TemporaryFolder& folder, const fs::path& source, const fs::path& destination)
{
  TreatmentOperation operation(source, destination, rewriteTreatment());
  operation.run();
  Rewrite result{operation.error(), operation.progress(), folder.entries()};
  // Sorted so that tests can compare with a fixed list of names, whatever order the folder was
  // listed in.
  std::sort(result.entries.begin(), result.entries.end());
  return result;
}

// SOURCE and EXPECTED are whole files, container header included, so a wrong size in the header
// fails a case just as a wrong chunk does. EXTENSION goes without its dot.
struct RebuildCase {
  const char* name;
  const char* extension;
  ByteList source;
  ByteList expected;
};

// Gives the case a folder of its own, rewrites the source to a second name there and compares the
// copy byte for byte. A failed ASSERT leaves just this function, so the caller's loop goes on to
// its next case.
void expectRebuilt(const RebuildCase& c)
{
  SCOPED_TRACE(c.name);
  TemporaryFolder folder;
  const fs::path source = folder.write(std::string("source.") + c.extension, c.source);
  const fs::path destination = folder / (std::string("copy.") + c.extension);
  const Rewrite result = rewrite(folder, source, destination);
  // After an error there may be no destination to read, so the case ends here.
  ASSERT_FALSE(result.error) << result.error->localizedDescription();
  EXPECT_EQ(TemporaryFolder::read(destination), c.expected);
  EXPECT_EQ(TemporaryFolder::read(source), c.source) << "the source changed";
  // Exactly two files may remain; a working file left by the rewrite would be a third entry. The
  // order written here fits the sort in rewrite(), as "copy" comes before "source".
  EXPECT_EQ(result.entries, (std::vector<std::string>{destination.filename().string(), source.filename().string()}));
  // One block: the progress is raised to the share written before it.
  EXPECT_EQ(result.progress, 0.0f);
}

TEST(AudioRebuild, WAVEChunksComeOutSizedAndPaddedByTheirKinds)
{
  // Frames are 2 channels * 2 bytes = 4 bytes, so the 16 bytes of data are 4 whole frames.
  const ByteList fmt = riffChunk("fmt ", fmtPCM(2, 44100, 16));
  const ByteList data = riffChunk("data", counting(16));
  // As the third argument of riffChunk(), std::nullopt leaves out the pad byte and a number sets
  // its value; without the argument the chunk has the padding the copy must have. The overlong
  // data chunk claims 400 bytes but has 10. With frames of 4 bytes that is 2 whole frames, so 8
  // bytes stay, the last 2 are dropped and the size field has to say 8.
  const RebuildCase cases[] = {
      {"an odd LIST at the end without its pad byte", "wav", waveFile(join({fmt, data, riffChunk("LIST", counting(5), std::nullopt)})),
       waveFile(join({fmt, data, riffChunk("LIST", counting(5))}))},
      {"an odd LIST at the end with a pad byte of 0x41", "wav", waveFile(join({fmt, data, riffChunk("LIST", counting(5), 0x41)})),
       waveFile(join({fmt, data, riffChunk("LIST", counting(5))}))},
      {"an odd chunk whose pad byte is missing before the next chunk", "wav",
       waveFile(join({fmt, riffChunk("LIST", counting(5), std::nullopt), data})),
       waveFile(join({fmt, riffChunk("LIST", counting(5)), data}))},
      {"an inst chunk of 8 bytes is cut to its 7", "wav", waveFile(join({fmt, riffChunk("inst", counting(8)), data})),
       waveFile(join({fmt, riffChunk("inst", counting(7)), data}))},
      {"a smpl chunk of 30 bytes is made up with zeros to its 36", "wav",
       waveFile(join({fmt, data, riffChunk("smpl", counting(30))})),
       waveFile(join({fmt, data, riffChunk("smpl", join({counting(30), ByteList(6, 0)}))}))},
      {"an odd data chunk of 8-bit audio at the end without its pad byte", "wav",
       waveFile(join({riffChunk("fmt ", fmtPCM(1, 8000, 8)), riffChunk("data", counting(7), std::nullopt)})),
       waveFile(join({riffChunk("fmt ", fmtPCM(1, 8000, 8)), riffChunk("data", counting(7))}))},
      {"a data chunk that runs past the end keeps its whole frames", "wav",
       waveFile(join({fmt, Bytes().text("data").u32le(400).bytes(counting(10)).data()})),
       waveFile(join({fmt, riffChunk("data", counting(8))}))},
      {"a chunk of unknown kind and the ones after the data are kept", "wav",
       waveFile(join({fmt, riffChunk("abcd", counting(3)), data, riffChunk("iXML", counting(4))})),
       waveFile(join({fmt, riffChunk("abcd", counting(3)), data, riffChunk("iXML", counting(4))}))},
  };
  for (const RebuildCase& c : cases)
    expectRebuilt(c);
}

TEST(AudioRebuild, AIFFChunksComeOutSizedAndPaddedByTheirKinds)
{
  // Frame count and sound agree: 4 mono frames of 2 bytes are the 8 bytes of the SSND chunk below.
  // The case that claims 100 frames has to come back to this same 4.
  const ByteList common = aiffChunk("COMM", comm(1, 4, 16));
  const ByteList sound = aiffChunk("SSND", ssnd(counting(8)));
  // 300 bytes: the fields, 'NONE' and a name of 255 characters, then more.
  const ByteList longCommon = join({comm(1, 4, 16), Bytes().text("NONE").u8(255).data(), counting(277)});
  // The 278 bytes kept for AIFF-C are 18 of fields, 4 of compression type, 1 length byte and 255
  // characters; the other 22 of the 300 are dropped. A plain AIFF COMM has no compression type, so
  // there the same chunk ends after 18 bytes and equals COMMON. Where the source has an FVER
  // already, the copy must not get a second one.
  const RebuildCase cases[] = {
      {"an odd ANNO at the end without its pad byte", "aif",
       aiffFile("AIFF", join({common, sound, aiffChunk("ANNO", counting(3), std::nullopt)})),
       aiffFile("AIFF", join({common, sound, aiffChunk("ANNO", counting(3))}))},
      {"an odd NAME at the end with a pad byte of 0xFF", "aif",
       aiffFile("AIFF", join({common, sound, aiffChunk("NAME", counting(3), 0xFF)})),
       aiffFile("AIFF", join({common, sound, aiffChunk("NAME", counting(3))}))},
      // Without an FVER, the copy gets the standard one ahead of the others.
      {"an AIFF-C COMM of 300 bytes is cut to its 278", "aifc", aiffFile("AIFC", join({aiffChunk("COMM", longCommon), sound})),
       aiffFile("AIFC", join({aiffChunk("FVER", Bytes().u32be(0xA2805140).data()),
                              aiffChunk("COMM", ByteList(longCommon.begin(), longCommon.begin() + 278)), sound}))},
      {"a plain AIFF COMM of 300 bytes is cut to the 18 bytes of its fields", "aif",
       aiffFile("AIFF", join({aiffChunk("COMM", longCommon), sound})), aiffFile("AIFF", join({common, sound}))},
      {"an INST of 18 bytes is made up with zeros to its 20", "aif",
       aiffFile("AIFF", join({common, aiffChunk("INST", counting(18)), sound})),
       aiffFile("AIFF", join({common, aiffChunk("INST", join({counting(18), ByteList(2, 0)})), sound}))},
      {"a COMM frame count beyond the sound data is brought down to it", "aif",
       aiffFile("AIFF", join({aiffChunk("COMM", comm(1, 100, 16)), sound})),
       aiffFile("AIFF", join({common, sound}))},
      {"an AIFF-C file keeps its FVER and compression name", "aifc",
       aiffFile("AIFC", join({aiffChunk("FVER", Bytes().u32be(0xA2805140).data()),
                              aiffChunk("COMM", join({comm(1, 4, 16), Bytes().text("sowt").u8(3).text("abc").data()})),
                              sound})),
       aiffFile("AIFC", join({aiffChunk("FVER", Bytes().u32be(0xA2805140).data()),
                              aiffChunk("COMM", join({comm(1, 4, 16), Bytes().text("sowt").u8(3).text("abc").data()})),
                              sound}))},
  };
  for (const RebuildCase& c : cases)
    expectRebuilt(c);
}

TEST(AudioRebuild, CAFChunksComeOutSizedByTheirKinds)
{
  // A packet is 4 bytes here, so the 8 bytes of audio below are 2 packets.
  const ByteList desc = cafChunk("desc", descLPCM(2, 16));
  const ByteList data = cafChunk("data", cafData(counting(8)));
  // A layout with a tag only: tag, bitmap, description count.
  const ByteList stereoLayout = Bytes().u32be(0x650002).u32be(0).u32be(0).data();
  // Each description is five 32-bit words: label, flags and three coordinates. 0x7FC00001 is a NaN
  // with an extra bit set. Code that replaced it with a standard NaN on the way through would
  // change that bit, and the byte comparison would show it.
  const ByteList twoDescriptions = Bytes()
                                       .u32be(0)  // tag: use the descriptions
                                       .u32be(0)  // bitmap
                                       .u32be(2)  // two descriptions
                                       .u32be(1).u32be(0).u32be(0x7FC00001).u32be(0).u32be(0)  // left, a NaN coordinate
                                       .u32be(2).u32be(0).u32be(0).u32be(0).u32be(0)           // right
                                       .data();
  // A CAF data chunk may give -1 as its size when it runs to the end of the file, so in that case
  // it stands last, and the copy must state the real size. The truncated chunk claims 1000 bytes
  // but has 10 of audio behind its edit count: 10 / 4 gives 2 whole packets, so 8 bytes stay. The
  // 8-byte chan gains 4 zero bytes, which read as a description count of 0.
  const RebuildCase cases[] = {
      {"odd chunks keep their sizes: CAF has no pad bytes", "caf",
       cafFile(join({desc, cafChunk("free", counting(5)), data, cafChunk("iXML", counting(5))})),
       cafFile(join({desc, cafChunk("free", counting(5)), data, cafChunk("iXML", counting(5))}))},
      {"a desc of 33 bytes is cut to its 32", "caf",
       cafFile(join({cafChunk("desc", join({descLPCM(2, 16), ByteList(1, 9)})), data})), cafFile(join({desc, data}))},
      {"a chan of 12 bytes, a layout by its tag, comes back as it was", "caf",
       cafFile(join({desc, cafChunk("chan", stereoLayout), data})), cafFile(join({desc, cafChunk("chan", stereoLayout), data}))},
      {"a chan of 8 bytes is made up with a description count of 0", "caf",
       cafFile(join({desc, cafChunk("chan", ByteList(stereoLayout.begin(), stereoLayout.begin() + 8)), data})),
       cafFile(join({desc, cafChunk("chan", stereoLayout), data}))},
      {"a chan with descriptions comes back bit for bit", "caf",
       cafFile(join({desc, cafChunk("chan", twoDescriptions), data})),
       cafFile(join({desc, cafChunk("chan", twoDescriptions), data}))},
      {"an inst of 26 bytes is made up with zeros to its 28", "caf",
       cafFile(join({desc, cafChunk("inst", counting(26)), data})),
       cafFile(join({desc, cafChunk("inst", join({counting(26), ByteList(2, 0)})), data}))},
      {"a data chunk of size -1 gets its size", "caf", cafFile(join({desc, cafChunk("data", cafData(counting(8)), ~uint64_t(0))})),
       cafFile(join({desc, data}))},
      {"a truncated data chunk keeps its whole packets", "caf",
       cafFile(join({desc, Bytes().text("data").u64be(1000).bytes(cafData(counting(10))).data()})),
       cafFile(join({desc, data}))},
  };
  for (const RebuildCase& c : cases)
    expectRebuilt(c);
}

TEST(AudioRebuild, Wave64ChunksComeOutAlignedAndSizedByTheirKinds)
{
  // A 24-byte header and 16 bytes of fields end at 40, already a multiple of 8. The 12 bytes of
  // data below end at 36 and need 4 bytes of padding.
  const ByteList fmt = w64Chunk("fmt ", fmtPCM(2, 44100, 16));
  const ByteList data = w64Chunk("data", counting(12));
  // The fixed fields of a bext chunk take 602 bytes, so 500 bytes need 102 zeros. These belong to
  // the chunk and count in its size, unlike the alignment after it: 24 + 602 = 626 is then padded
  // to 632.
  const RebuildCase cases[] = {
      {"an odd junk chunk at the end without its alignment", "w64",
       w64File(join({fmt, data, w64Chunk("junk", counting(5), false)})),
       w64File(join({fmt, data, w64Chunk("junk", counting(5))}))},
      {"a bext of 500 bytes is made up with zeros to its 602", "w64",
       w64File(join({fmt, w64Chunk("bext", counting(500)), data})),
       w64File(join({fmt, w64Chunk("bext", join({counting(500), ByteList(102, 0)})), data}))},
  };
  for (const RebuildCase& c : cases)
    expectRebuilt(c);
}

// ---- chunks the rebuild was not asked to change ----

// Each chunk of FILE as its ID and the data its size field covers, in file order.
std::vector<std::pair<std::string, ByteList>> payloads(const ByteList& file, test::Container c)
{
  // Containers differ in header size and in what the size field counts. A Wave64 size includes the
  // 24-byte header, so dataLength() has to turn the field into the length of the data alone.
  const ChunkLayout& layout = test::layoutOf(c);
  std::vector<std::pair<std::string, ByteList>> chunks;
  // Padding is not part of the result, so files that differ just in their pad bytes compare equal
  // here. The whole-file comparison in expectRebuilt() is what catches those.
  for (const size_t at : test::walkChunks(file, c).positions) {
    const uint64_t start = at + layout.headerSize();
    // A size field that claims more than the file has is held to the file's end, so the end
    // iterator below does not pass it.
    const uint64_t end = std::min<uint64_t>(start + layout.dataLength(test::chunkSize(file, c, at)), file.size());
    chunks.emplace_back(test::chunkIDAt(file, at), ByteList(file.begin() + static_cast<std::ptrdiff_t>(start),
                                                            file.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  return chunks;
}

// Unlike RebuildCase this needs no whole expected file: the source's own chunks are the
// expectation, with the mended one replaced. A case that leaves out the last two members expects
// no chunk to differ. The replacement goes by ID, so it would reach each chunk that shares it.
struct KeptChunksCase {
  const char* name;
  const char* extension;
  test::Container container;
  ByteList source;
  const char* mended = "";  // the chunk the rebuild makes good, by ID
  ByteList mendedData = {};   // its data in the copy
};

// Counts, trailing bytes and sizes the rebuild does not need to change come
// back as the source has them; only a chunk the rebuild mends differs.
TEST(AudioRebuild, EveryChunkButTheMendedOneComesBackByteForByte)
{
  const ByteList desc = cafChunk("desc", descLPCM(2, 16));
  const ByteList data = cafChunk("data", cafData(counting(8)));
  const ByteList common = aiffChunk("COMM", comm(1, 4, 16));
  const ByteList sound = aiffChunk("SSND", ssnd(counting(8)));
  // One description of 20 bytes. Its first coordinate is 1.0 as a float, so a description that is
  // shifted or cleared does not pass for the original.
  const ByteList description = Bytes().u32be(1).u32be(0).u32be(0x3F800000).u32be(0).u32be(0).data();
  // A count of 3 over two descriptions, then 4 bytes that are none.
  const ByteList overcounted = join({Bytes().u32be(0).u32be(0).u32be(3).data(), description, description,
                                     ByteList{0xDE, 0xAD, 0xBE, 0xEF}});
  // A count of 0 that leaves its one description unread.
  const ByteList undercounted = join({Bytes().u32be(0).u32be(0).u32be(0).data(), description});
  // A layout by its tag with 3 odd bytes after it.
  const ByteList tagWithTail = join({Bytes().u32be(0x650002).u32be(0).u32be(0).data(), counting(3)});
  // The overcounted layout is 12 + 20 + 20 + 4 = 56 bytes and claims 3 descriptions where 2 fit;
  // neither the count nor the last 4 bytes may be corrected. A 5-byte layout is expected to fare
  // differently by container: CAF fills it up to its three fields, 12 bytes, with 7 zeros, while
  // AIFF keeps the 5 bytes. The odd chunks around the layouts catch a wrong step over padding,
  // which would shift what follows.
  const KeptChunksCase cases[] = {
      {"a CAF chan counting more descriptions than it holds", "caf", test::Container::CAF,
       cafFile(join({desc, cafChunk("chan", overcounted), data}))},
      {"a CAF chan counting fewer descriptions than it holds", "caf", test::Container::CAF,
       cafFile(join({desc, cafChunk("chan", undercounted), data}))},
      {"a CAF chan with odd trailing bytes among unknown odd chunks", "caf", test::Container::CAF,
       cafFile(join({desc, cafChunk("zzzz", counting(7)), cafChunk("chan", tagWithTail), data,
                     cafChunk("yyyy", counting(1))}))},
      {"a CAF chan too short for its fields is made up with zeros", "caf", test::Container::CAF,
       cafFile(join({desc, cafChunk("zzzz", counting(3)), cafChunk("chan", counting(5)), data})), "chan",
       join({counting(5), ByteList(7, 0)})},
      {"an AIFF CHAN counting more descriptions than it holds", "aif", test::Container::AIFF,
       aiffFile("AIFF", join({common, aiffChunk("CHAN", overcounted), sound}))},
      {"an AIFF CHAN of odd size among unknown odd chunks", "aif", test::Container::AIFF,
       aiffFile("AIFF", join({common, aiffChunk("ZZZZ", counting(3)), aiffChunk("CHAN", tagWithTail), sound,
                              aiffChunk("YYYY", counting(1))}))},
      {"an AIFF CHAN shorter than its fields", "aif", test::Container::AIFF,
       aiffFile("AIFF", join({common, aiffChunk("CHAN", counting(5)), sound}))},
      {"an AIFF-C CHAN with descriptions and trailing bytes", "aifc", test::Container::AIFF,
       aiffFile("AIFC", join({aiffChunk("FVER", test::fverData()),
                              aiffChunk("COMM", join({comm(1, 4, 16), Bytes().text("NONE").u8(0).u8(0).data()})),
                              aiffChunk("CHAN", overcounted), sound}))},
      {"unknown odd WAVE chunks", "wav", test::Container::WAVE,
       waveFile(join({riffChunk("fmt ", fmtPCM(1, 8000, 16)), riffChunk("zzzz", counting(5)),
                      riffChunk("data", counting(8)), riffChunk("yyyy", counting(1))}))},
      {"unknown odd Wave64 chunks", "w64", test::Container::Wave64,
       w64File(join({w64Chunk("fmt ", fmtPCM(1, 8000, 16)), w64Chunk("zzzz", counting(5)),
                     w64Chunk("data", counting(8))}))},
  };
  for (const KeptChunksCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const fs::path source = folder.write(std::string("source.") + c.extension, c.source);
    const fs::path destination = folder / (std::string("copy.") + c.extension);
    const Rewrite result = rewrite(folder, source, destination);
    ASSERT_FALSE(result.error) << result.error->localizedDescription();
    // Derived from the source, so the order and number of chunks are checked as well: one that is
    // added, lost or moved makes the lists differ.
    auto expected = payloads(c.source, c.container);
    for (auto& [id, bytes] : expected) {
      if (id == c.mended)
        bytes = c.mendedData;
    }
    EXPECT_EQ(payloads(TemporaryFolder::read(destination), c.container), expected);
  }
}

// An extensible chunk has its true encoding in the sub-format, so the reader has to report 1 for
// PCM and not the 0xFFFE of the format tag, while the copy keeps the chunk as it was written.
TEST(AudioRebuild, AnExtensibleFormatKeepsItsChannelMaskAndSubFormat)
{
  // WAVE_FORMAT_EXTENSIBLE: the PCM fields, extra size 22, valid bits, channel
  // mask (front left, front right, LFE), the PCM sub-format GUID.
  const ByteList extensible = Bytes()
                                  .bytes(fmtPCM(3, 48000, 24, 0xFFFE))
                                  .u16le(22)
                                  .u16le(24)
                                  .u32le(0x1 | 0x2 | 0x8)
                                  .u16le(1)
                                  .bytes({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
                                  .data();
  // The fmt chunk is complete at 16 + 2 + 2 + 4 + 16 = 40 bytes and the 18 bytes of data need no
  // pad, so there is nothing to mend and the source is also the expected copy.
  const ByteList file = waveFile(join({riffChunk("fmt ", extensible), riffChunk("data", counting(18))}));
  expectRebuilt({"extensible", "wav", file, file});

  auto reader = QORAudioFileReader::withFile(QORFileReader::fromBytes(file));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->format().encoding, 1u);
  EXPECT_EQ(reader->numberOfChannels(), 3u);
  EXPECT_EQ(reader->bitDepth(), 24u);
  EXPECT_EQ(reader->sampleRate(), 48000.0);
  EXPECT_FALSE(reader->isFloatingPoint());
  // The mask has three bits set and gives three labels, from the lowest bit up. The value of a
  // label is the bit itself, so the third one is 8 and not a position.
  ASSERT_EQ(reader->labels().size(), 3u);
  EXPECT_EQ(reader->labels()[2].value, 0x8u);
  EXPECT_EQ(reader->length(), 2.0);  // 18 bytes of 9-byte frames
}

// Gives the reader each prefix of four files, from no bytes at all to the whole file, so that
// headers, fields and counts are cut at each possible place. A prefix may be refused or read, but
// what is reported about it must lie within its bytes.
TEST(AudioRebuild, EveryCutOfAFileIsReadWithinItsBytes)
{
  const ByteList cafDesc = cafChunk("desc", descLPCM(2, 16));
  // Some counts do not hold even before the cut: the CAF chan claims 9 descriptions but has 20
  // bytes for them, room for one.
  const ByteList files[] = {
      waveFile(join({riffChunk("fmt ", fmtPCM(2, 44100, 16)), riffChunk("LIST", counting(5)), riffChunk("data", counting(16))})),
      aiffFile("AIFC", join({aiffChunk("FVER", counting(4)), aiffChunk("COMM", join({comm(2, 4, 16), Bytes().text("NONE").u8(0).data()})),
                             aiffChunk("CHAN", Bytes().u32be(0).u32be(0).u32be(2).zeros(40).data()), aiffChunk("SSND", ssnd(counting(16)))})),
      cafFile(join({cafDesc, cafChunk("chan", Bytes().u32be(0).u32be(0).u32be(9).zeros(20).data()), cafChunk("pakt", counting(30)),
                    cafChunk("data", cafData(counting(16)))})),
      w64File(join({w64Chunk("fmt ", fmtPCM(2, 44100, 16)), w64Chunk("junk", counting(5)), w64Chunk("data", counting(16))})),
  };
  for (const ByteList& file : files) {
    // The comparison is <= so that the uncut file is tried as well.
    for (size_t length = 0; length <= file.size(); ++length) {
      SCOPED_TRACE(length);
      const ByteList cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
      QORError error;
      const auto reader = QORAudioFileReader::withFile(QORFileReader::fromBytes(cut), &error);
      // Refusing is a valid answer for a short prefix, so this is no failure, but the message has
      // to say that the file cannot be rebuilt.
      if (!reader) {
        EXPECT_NE(error.localizedDescription().find("cannot be rebuilt"), std::string::npos);
        continue;
      }
      // Take the WAVE file, whose frames are 4 bytes, cut 9 bytes into its data. The reader may
      // report 8 bytes of audio at most: 9 is no whole number of frames and 12 would run past the
      // end.
      EXPECT_LE(reader->audioOffset() + reader->audioLength(), length);
      // In CAF a packet size of 0 stands for packets of varying length. There is no fixed size to
      // check then, and the remainder would divide by zero.
      if (reader->format().bytesPerPacket != 0) {
        EXPECT_EQ(reader->audioLength() % reader->format().bytesPerPacket, 0u);
      }
      // Metadata is described by where it lies in the source, so these ranges are held to the same
      // limit as the audio.
      for (const auto& [key, item] : reader->metadata())
        EXPECT_LE(item.sourceOffset + item.sourceLength, length) << key;
    }
  }
}

// ---- where no sound rebuild exists ----

struct FailureCase {
  const char* name;
  const char* extension;
  ByteList source;
  // Pieces the message must contain, such as the chunk's name, the length found and the length
  // needed. They are looked for one by one, so the wording around them may change.
  std::vector<const char*> textHas;
};

TEST(AudioRebuild, AFileWhoseAudioCannotBeKnownFailsAndWritesNothing)
{
  const ByteList data = riffChunk("data", counting(16));
  const ByteList pcm = fmtPCM(2, 44100, 16);
  const ByteList fmt14(pcm.begin(), pcm.begin() + 14);
  const ByteList desc = descLPCM(2, 16);
  // 16 + 2 + 2 + 4 = 24 bytes. The extra data is declared as 6 bytes and ends before the 16-byte
  // sub-format, so the tag says extensible but the true encoding is not there. A full chunk takes
  // 40 bytes.
  const ByteList extensible24 = Bytes().bytes(fmtPCM(2, 44100, 16, 0xFFFE)).u16le(6).u16le(16).u32le(3).data();
  // Other short chunks are made up with zeros, but a format cannot be: the 14-byte fmt ends before
  // its bits per sample, and a zero there would be an invented depth. The AIFF-C COMM has the 18
  // bytes that do for plain AIFF but lacks the 4 of the compression type, hence 22.
  const FailureCase cases[] = {
      {"a WAVE fmt chunk of 14 bytes", "wav", waveFile(join({riffChunk("fmt ", fmt14), data})), {"“fmt”", "14 bytes", "16"}},
      {"an extensible fmt chunk without its sub-format", "wav", waveFile(join({riffChunk("fmt ", extensible24), data})),
       {"24 bytes", "40"}},
      {"a fmt chunk without channels", "wav", waveFile(join({riffChunk("fmt ", fmtPCM(0, 44100, 16)), data})),
       {"no channels"}},
      {"a WAVE file without a data chunk", "wav", waveFile(riffChunk("fmt ", fmtPCM(2, 44100, 16))), {"“data”"}},
      {"a WAVE file without a fmt chunk", "wav", waveFile(data), {"no “fmt” chunk"}},
      {"an AIFF COMM chunk of 16 bytes", "aif",
       aiffFile("AIFF", join({aiffChunk("COMM", counting(16)), aiffChunk("SSND", ssnd(counting(8)))})),
       {"“COMM”", "16 bytes", "18"}},
      {"an AIFF-C COMM chunk without its compression type", "aifc",
       aiffFile("AIFC", join({aiffChunk("COMM", comm(1, 4, 16)), aiffChunk("SSND", ssnd(counting(8)))})),
       {"18 bytes", "22"}},
      {"a CAF desc chunk of 30 bytes", "caf",
       cafFile(join({cafChunk("desc", ByteList(desc.begin(), desc.begin() + 30)),
                     cafChunk("data", cafData(counting(8)))})),
       {"“desc”", "30 bytes", "32"}},
      {"an AU file", "au", Bytes().text(".snd").u32be(24).u32be(4).u32be(3).u32be(8000).u32be(1).zeros(4).data(),
       {"not a WAVE, Wave64, AIFF or CAF file"}},
      {"a file shorter than any header", "wav", Bytes().text("RI").data(), {"not a WAVE"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const fs::path source = folder.write(std::string("source.") + c.extension, c.source);
    const Rewrite result = rewrite(folder, source, folder / "copy");
    ASSERT_TRUE(result.error);
    const std::string& text = result.error->localizedDescription();
    // The message has to name the source, since that is the file at fault, and not the
    // destination.
    EXPECT_NE(text.find(source.string()), std::string::npos) << text;
    EXPECT_NE(text.find("cannot be rebuilt"), std::string::npos) << text;
    for (const char* piece : c.textHas)
      EXPECT_NE(text.find(piece), std::string::npos) << text << "\nlacks: " << piece;
    // Neither the destination nor a working file may be left behind by a failed rebuild.
    EXPECT_EQ(result.entries, std::vector<std::string>{source.filename().string()});
    EXPECT_EQ(TemporaryFolder::read(source), c.source);
  }
}

// The rebuild itself works here and the last step fails. The rebuilt file must then be removed, so
// the listing has no third entry, and the folder that stood in the way must keep its content.
TEST(AudioRebuild, AFailedMoveLeavesTheDestinationAndNoRebuiltFile)
{
  TemporaryFolder folder;
  const fs::path source =
      folder.write("source.wav", waveFile(join({riffChunk("fmt ", fmtPCM(1, 8000, 8)), riffChunk("data", counting(4))})));
  const fs::path destination = folder / "taken";
  fs::create_directory(destination);  // a folder: the rename onto it fails
  fs::path inside = destination / "keep";
  folder.write("taken/keep", {1, 2, 3});
  const Rewrite result = rewrite(folder, source, destination);
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->localizedDescription().find("could not be moved"), std::string::npos)
      << result.error->localizedDescription();
  EXPECT_EQ(result.entries, (std::vector<std::string>{"source.wav", "taken"}));
  EXPECT_EQ(TemporaryFolder::read(inside), (ByteList{1, 2, 3}));
}

// The message has to name the destination that was asked for and not the path of some working
// file. The missing folder is not created either: the listing shows the source alone.
TEST(AudioRebuild, ADestinationFolderThatDoesNotExistIsReportedAsTheCopysFailure)
{
  TemporaryFolder folder;
  const fs::path source =
      folder.write("source.wav", waveFile(join({riffChunk("fmt ", fmtPCM(1, 8000, 8)), riffChunk("data", counting(4))})));
  const Rewrite result = rewrite(folder, source, folder / "nowhere" / "copy.wav");
  ASSERT_TRUE(result.error);
  const std::string& text = result.error->localizedDescription();
  EXPECT_NE(text.find("nowhere/copy.wav"), std::string::npos) << text;
  EXPECT_NE(text.find("could not be created"), std::string::npos) << text;
  EXPECT_EQ(result.entries, std::vector<std::string>{"source.wav"});
}

// ---- the stream and its stages ----

std::shared_ptr<QORAudioFileReader> pcmReader(const TemporaryFolder& folder)
{
  // 16 bytes of 4-byte frames make 4 frames. Callers open and list source.wav by name, so the name
  // here and in those tests must stay the same.
  const fs::path source =
      folder.write("source.wav", waveFile(join({riffChunk("fmt ", fmtPCM(2, 44100, 16)), riffChunk("data", counting(16))})));
  return QORAudioFileReader::open(source);
}

TEST(AudioRebuild, TheRebuildCopiesAndSoRefusesToChangeWhatTheAudioIs)
{
  TemporaryFolder folder;
  const std::shared_ptr<QORAudioFileReader> audioFile = pcmReader(folder);
  ASSERT_TRUE(audioFile);
  // The source is 44100 Hz, 2 channels, 16-bit integer, so each change asks for something a plain
  // copy of the bytes cannot give. The range starts at frame 0.5, which is byte 2 of a 4-byte
  // packet.
  const struct {
    const char* name;
    std::function<void(AudioRebuild&)> change;
    const char* textHas;
  } cases[] = {
      {"sample rate", [](AudioRebuild& r) { r.setSampleRate(48000); }, "sample rate cannot become 48000"},
      {"channels", [](AudioRebuild& r) { r.setNumberOfChannels(1); }, "channel count"},
      {"bit depth", [](AudioRebuild& r) { r.setBitDepth(24); }, "bit depth"},
      {"sample kind", [](AudioRebuild& r) { r.setFloatingPoint(true); }, "sample kind cannot become float"},
      {"part of the audio off the frames", [](AudioRebuild& r) { r.setRange(0.5, 1); }, "whole packets"},
      {"no format", [](AudioRebuild& r) { r.setFormat(AudioFormat{}); }, "no format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rebuild for each case keeps one case's change out of the next.
    AudioRebuild rebuild = AudioRebuild::of(*audioFile);
    QORError error;
    // The unchanged rebuild must plan without error first; that shows the refusal below comes from
    // the change.
    ASSERT_TRUE(rebuild.planOver(*audioFile, &error)) << error.localizedDescription();
    c.change(rebuild);
    EXPECT_FALSE(rebuild.planOver(*audioFile, &error));
    EXPECT_NE(error.localizedDescription().find(c.textHas), std::string::npos) << error.localizedDescription();
    // Planning alone writes nothing, whether it succeeds or is refused.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"source.wav"});
  }
}

// Sets up the rebuild by hand and not with AudioRebuild::of(), so it has a format but no metadata,
// and then runs the two stages of the stream without a TreatmentOperation.
TEST(AudioRebuild, APartOfTheAudioOnWholeFramesIsWrittenAlone)
{
  TemporaryFolder folder;
  const std::shared_ptr<QORAudioFileReader> audioFile = pcmReader(folder);
  ASSERT_TRUE(audioFile);
  AudioRebuild rebuild;
  rebuild.setFormat(audioFile->format());
  rebuild.setSampleRate(44100);
  rebuild.setNumberOfChannels(2);
  rebuild.setBitDepth(16);
  rebuild.setRange(1, 2);  // frames 1 and 2 of 4
  QORError error;
  std::optional<CopyPlan> plan = rebuild.planOver(*audioFile, &error);
  ASSERT_TRUE(plan) << error.localizedDescription();

  // The names to the left of = are the identifiers by which the stages are found below. A lookup
  // with the wrong type gives null, so name and type have to agree with this text.
  auto stream = QORAudioStream::withDescription("reader = fileReader\nwriter = fileWriter\n");
  auto* reader = stream->processorWithIdentifier<AudioStreamReader>("reader");
  reader->setSource(QORFileReader::open(folder / "source.wav"));
  // The plan is moved into the reader, so PLAN must not be used after this line.
  reader->setPlan(std::move(*plan));
  auto* writer = stream->processorWithIdentifier<AudioStreamWriter>("writer");
  writer->setDestination(folder / "part.wav");
  // Source, plan and destination have to be set before this call; initialize() fails for a reader
  // without a source. stop() and uninitialize() then undo start() and initialize() in reverse
  // order.
  ASSERT_TRUE(stream->initialize(&error)) << error.localizedDescription();
  ASSERT_TRUE(stream->start(&error)) << error.localizedDescription();
  stream->stop();
  stream->uninitialize();
  EXPECT_EQ(writer->resultURL(), folder / "part.wav");
  // Without metadata the rebuild puts the format first and the audio last.
  const ByteList all = counting(16);
  // Start 1 and length 2, in frames of 4 bytes, are the bytes from 4 up to 12, which hold the
  // values 5 to 12. The sizes in the copy have to follow these 8 bytes and not the 16 of the
  // source.
  const ByteList frames(all.begin() + 4, all.begin() + 12);
  EXPECT_EQ(TemporaryFolder::read(writer->resultURL()),
            waveFile(join({riffChunk("fmt ", fmtPCM(2, 44100, 16)), riffChunk("data", frames)})));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"part.wav", "source.wav"}));
}

TEST(AudioRebuild, AStreamDescriptionNamesKnownProcessorsOnce)
{
  // The accepted text joins what is allowed: a comment, a blank line, a CR LF line end, no spaces
  // around = and no final line break. The refused ones break one rule each: an identifier used
  // twice, an unknown processor, no identifier, no =, and no processor at all.
  const struct {
    const char* description;
    bool valid;
  } cases[] = {
      {"# comment\n\nreader = fileReader\r\nwriter=fileWriter", true},
      {"reader = fileReader\nreader = fileWriter\n", false},
      {"reader = mixer\n", false},
      {"= fileReader\n", false},
      {"reader fileReader\n", false},
      {"# nothing\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    QORError error;
    const auto stream = QORAudioStream::withDescription(c.description, &error);
    EXPECT_EQ(stream != nullptr, c.valid) << error.localizedDescription();
    if (!c.valid) {
      EXPECT_FALSE(error.localizedDescription().empty());
    }
  }
  const auto stream = QORAudioStream::withDescription("reader = fileReader\nwriter = fileWriter\n");
  ASSERT_TRUE(stream);
  EXPECT_NE(stream->processorWithIdentifier<AudioStreamWriter>("writer"), nullptr);
  // The identifier exists but belongs to a processor of another type, so the lookup gives null and
  // not a pointer of the wrong type.
  EXPECT_EQ(stream->processorWithIdentifier<AudioStreamWriter>("reader"), nullptr);
  EXPECT_EQ(stream->processorWithIdentifier("mixer"), nullptr);
  QORError error;
  EXPECT_FALSE(stream->initialize(&error)) << "the reader has no source";
  EXPECT_NE(error.localizedDescription().find("reader"), std::string::npos);
}

TEST(AudioRebuild, LabelsGoInWhereTheirIndexesSay)
{
  AudioRebuild rebuild;
  const auto label = [](uint32_t value) { return ChannelLabel{ChannelLabel::Kind::channelDescription, value, 0, {}}; };
  // The labels 1 and 3 take places 0 and 1 of the empty list. Inserting 2 at place 1 then moves 3
  // up to place 2, which gives 1, 2, 3 before the last insertion.
  rebuild.insertLabels({label(1), label(3)}, {0, 1});
  rebuild.insertLabels({label(2)}, {1});
  rebuild.insertLabels({label(4)}, {99});  // past the end: appended
  std::vector<uint32_t> values;
  for (const ChannelLabel& l : rebuild.labels())
    values.push_back(l.value);
  EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 3, 4}));
}

// Every text of the rebuild takes no more than three arguments.
TEST(AudioRebuild, ErrorTextsTakeAtMostThreeArguments)
{
  // The keys are listed by hand, so a new text is checked only once its key is added here.
  const char* keys[] = {
      "QORAudioFileReader_error_cannotRebuild", "QORAudioFileReader_reason_notChunkBased",
      "QORAudioFileReader_reason_noFormatChunk", "QORAudioFileReader_reason_formatChunkTooShort",
      "QORAudioFileReader_reason_noChannels", "QORAudioFileReader_reason_noAudioChunk",
      "QORAudioFileReader_reason_rangeNotOnPackets", "QORAudioStream_error_badDescription",
      "QORAudioStream_error_emptyDescription", "QORAudioStream_error_state", "QORAudioStream_error_notSet",
      "QORAudioStream_error_noInput", "QORAudioStream_error_mismatch", "QORAudioStream_sampleRate",
      "QORAudioStream_channels", "QORAudioStream_bitDepth", "QORAudioStream_floatingPoint",
      "QORAudioStream_error_tooLarge", "AudioRebuild_error_noFormat", "AudioRebuild_error_layout",
      "TreatmentOperation_error_rebuild", "TreatmentOperation_error_noStream",
  };
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    // Each argument fills one {}, so a pair still standing in the result is a fourth place that
    // got no value.
    EXPECT_EQ(QORLocalizedFormat(key, "a", "b", "c").find("{}"), std::string::npos);
  }
}

// ---- files written by other programs ----

struct ToolFile {
  const char* name;
  // A bare name; makeWithTool() looks for it in /usr/bin and not along the search path.
  const char* program;
  std::vector<std::string> args;  // {in} and {out} stand for the files
  const char* extension;
};

// Returns the path of the file made in FOLDER, or nothing when the program cannot be executed or
// ends with a status other than 0; the caller decides what that means. A placeholder is replaced
// when it is the whole argument, so {out} cannot be part of a longer one.
std::optional<fs::path> makeWithTool(const TemporaryFolder& folder, const ToolFile& tool, const fs::path& tone)
{
  const fs::path out = folder / (std::string("tool.") + tool.extension);
  std::vector<std::string> args;
  for (const std::string& arg : tool.args)
    args.push_back(arg == "{in}" ? tone.string() : arg == "{out}" ? out.string() : arg);
  const std::string path = std::string("/usr/bin/") + tool.program;
  if (::access(path.c_str(), X_OK) != 0)
    return std::nullopt;
  const test::ProcessResult result = test::runProcess(path, args);
  if (result.status != 0)
    return std::nullopt;
  return out;
}

TEST(AudioRebuild, ACleanFileOfEachFormatComesBackByteForByte)
{
  const std::vector<std::string> sine = {"synth", "0.2", "sine", "440"};
  // sox applies format options to the file named after them, so they have to stand before {out},
  // and the synth effect after it. -n takes the place of an input file, which is why these cases
  // have no {in}.
  const auto sox = [&](std::vector<std::string> options) {
    std::vector<std::string> args = {"-n"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("{out}");
    args.insert(args.end(), sine.begin(), sine.end());
    return args;
  };
  const auto convert = [](const char* encoding) { return std::vector<std::string>{encoding, "{in}", "{out}"}; };
  // The list ends on -c:a, which takes the next argument as its codec, so the codec has to be
  // appended first and {out} after it.
  const std::vector<std::string> ffmpeg = {"-nostdin", "-loglevel", "error", "-y", "-i", "{in}", "-ac", "6", "-c:a"};
  const ToolFile tools[] = {
      {"sox WAVE 16-bit", "sox", sox({"-r", "44100", "-c", "2", "-b", "16"}), "wav"},
      {"sox WAVE 24-bit", "sox", sox({"-r", "48000", "-c", "2", "-b", "24"}), "wav"},
      {"sox WAVE float", "sox", sox({"-r", "44100", "-c", "1", "-e", "floating-point", "-b", "32"}), "wav"},
      {"sox RIFX 16-bit", "sox", sox({"-B", "-r", "44100", "-c", "2", "-b", "16"}), "wav"},
      {"sox RIFX 24-bit extensible", "sox", sox({"-B", "-r", "48000", "-c", "2", "-b", "24"}), "wav"},
      {"sox RIFX u-law", "sox", sox({"-B", "-r", "8000", "-c", "1", "-e", "u-law"}), "wav"},
      {"sox AIFF 16-bit", "sox", sox({"-r", "44100", "-c", "2", "-b", "16"}), "aiff"},
      {"sox AIFF 24-bit mono, odd sound data", "sox", sox({"-r", "8000", "-c", "1", "-b", "24"}), "aiff"},
      {"sndfile-convert AIFF-C float", "sndfile-convert", convert("-float32"), "aifc"},
      {"sndfile-convert AIFF 24-bit", "sndfile-convert", convert("-pcm24"), "aiff"},
      {"sndfile-convert AIFF u-law", "sndfile-convert", convert("-ulaw"), "aiff"},
      {"sndfile-convert CAF 16-bit", "sndfile-convert", convert("-pcm16"), "caf"},
      {"sndfile-convert CAF 24-bit", "sndfile-convert", convert("-pcm24"), "caf"},
      {"sndfile-convert CAF float", "sndfile-convert", convert("-float32"), "caf"},
      {"sndfile-convert CAF ALAC", "sndfile-convert", convert("-alac16"), "caf"},
      {"sndfile-convert CAF ALAC 24-bit", "sndfile-convert", convert("-alac24"), "caf"},
      {"sndfile-convert Wave64 16-bit", "sndfile-convert", convert("-pcm16"), "w64"},
      {"sndfile-convert Wave64 24-bit", "sndfile-convert", convert("-pcm24"), "w64"},
      {"sndfile-convert Wave64 float", "sndfile-convert", convert("-float32"), "w64"},
      {"sndfile-convert WAVE u-law", "sndfile-convert", convert("-ulaw"), "wav"},
      {"sndfile-convert WAVE A-law", "sndfile-convert", convert("-alaw"), "wav"},
      {"sndfile-convert WAVE IMA ADPCM", "sndfile-convert", convert("-ima-adpcm"), "wav"},
      {"sndfile-convert WAVE MS ADPCM", "sndfile-convert", convert("-ms-adpcm"), "wav"},
      {"ffmpeg WAVE 6 channels 24-bit with LIST", "ffmpeg", [&] { auto a = ffmpeg; a.insert(a.end(), {"pcm_s24le", "{out}"}); return a; }(), "wav"},
  };
  // The tone has a folder apart from those of the loop, because it must last through all the cases
  // that read it as {in}.
  TemporaryFolder toneFolder;
  const fs::path tone = toneFolder / "tone.wav";
  // The tone is made once, with sox. If that fails the whole test is skipped, as the sox cases and
  // the input of the others depend on it.
  if (test::runProcess("/usr/bin/sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", tone.string(), "synth", "0.2", "sine", "440"}).status != 0)
    GTEST_SKIP() << "sox is not installed";
  for (const ToolFile& tool : tools) {
    SCOPED_TRACE(tool.name);
    TemporaryFolder folder;
    const std::optional<fs::path> made = makeWithTool(folder, tool, tone);
    if (!made) {
      // Once the tone exists, a program that is missing or fails counts as a failure, but the loop
      // still goes on to the other programs.
      ADD_FAILURE() << tool.program << " could not write the file";
      continue;
    }
    // Read before the rewrite, so a source changed by it could not hide a difference.
    const ByteList original = TemporaryFolder::read(*made);
    const fs::path copy = folder / (std::string("copy.") + tool.extension);
    const Rewrite result = rewrite(folder, *made, copy);
    ASSERT_FALSE(result.error) << result.error->localizedDescription();
    // Bytes after the last chunk belong to no chunk and are left out (the
    // ALAC writer leaves one); everything before them comes back.
    const ByteList rebuilt = TemporaryFolder::read(copy);
    // Guards the two checks below as well: with a longer copy the unsigned subtraction would wrap,
    // and std::equal would read past the end of the original.
    ASSERT_LE(rebuilt.size(), original.size());
    // A chunk header takes at least 8 bytes in these formats, so a limit of 7 missing bytes allows
    // stray bytes at the end but not a lost chunk.
    EXPECT_LT(original.size() - rebuilt.size(), 8u);
    EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), original.begin())) << "the rebuilt file differs";
  }
}

}  // namespace
}  // namespace auscult
