#pragma once

#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"
#include "doctors/MetadataFacts.h"
#include "metadata/ADM.h"
#include "metadata/Bext.h"
#include "metadata/ID3Tag.h"
#include "metadata/IXML.h"
#include "metadata/RIFFInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace auscult {

struct RIFFChunkRowKeys;

// The rows of decoded metadata: each decoder's struct becomes field rows of
// its chunk's entry (its existing fields under KEYS where the container names
// them), flags where the data is damaged, and what the after-walk steps need
// recorded in FACTS.

void addBextRows(ChartEntry& entry, const Bext& bext, const RIFFChunkRowKeys& keys);
// The rows of a time reference that need the sample rate: in seconds, as a
// time of day and, with a timecode rate, as timecode.
void addBextTimeRows(ChartEntry& entry, int64_t samples, double sampleRate, std::optional<double> timecodeRate);

void addIXMLRows(ChartEntry& entry, const IXML& ixml);

void addChnaRows(ChartEntry& entry, const Chna& chna);
void addADMDocumentRows(ChartEntry& entry, const ADMDocument& document);
void addCompressedADMRows(ChartEntry& entry, const CompressedADM& compressed);

void addID3TagRows(ChartEntry& entry, const ID3Tag& tag);

// Records the adtl list's labels, notes and regions in FACTS for the markers.
void addRIFFInfoRows(ChartEntry& entry, const RIFFInfo& list, MetadataFacts& facts);

// After the walk: the times of positions read before the format, the cue
// chunk's rows of markers and regions, the positions of the AIFF markers
// rows name; returns the notes of positions past the audio.
std::vector<std::shared_ptr<ChartEntry>> completeMarkerRows(const MetadataFacts& facts, const AudioFacts& audio);

// After the walk: the notes of the cross-checks, and the flag of a chna
// track past the channels on the chna row.
std::vector<std::shared_ptr<ChartEntry>> crossCheckNotes(const MetadataFacts& facts, const AudioFacts& audio);

}  // namespace auscult
