// Ogg lengths: Opus and Vorbis streams built page by page, cut, damaged and interleaved as real files can be.
#include "charlario/ogg_duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace charlario {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Ogg's CRC-32 bit by bit, written apart from the engine's table so the two check each other.
std::uint32_t referenceCrc(const Bytes& page) {
  std::uint32_t crc = 0;
  for (std::uint8_t byte : page) {
    crc ^= std::uint32_t{byte} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

void putLe(Bytes& out, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}

constexpr std::uint8_t BOS = 0x02;
constexpr std::uint8_t EOS = 0x04;
constexpr std::uint64_t NO_GRANULE = ~std::uint64_t{0};

/// One page holding `body` as a single packet (or its start, when `open` leaves the last lacing value at 255).
Bytes page(std::uint8_t type, std::uint64_t granule, std::uint32_t serial, std::uint32_t sequence, const Bytes& body,
           bool open = false) {
  Bytes out = {'O', 'g', 'g', 'S', 0, type};
  putLe(out, granule, 8);
  putLe(out, serial, 4);
  putLe(out, sequence, 4);
  putLe(out, 0, 4); // checksum, filled in below
  Bytes lacing(body.size() / 255, 255);
  if (!open) lacing.push_back(static_cast<std::uint8_t>(body.size() % 255));
  out.push_back(static_cast<std::uint8_t>(lacing.size()));
  out.insert(out.end(), lacing.begin(), lacing.end());
  out.insert(out.end(), body.begin(), body.end());
  const std::uint32_t crc = referenceCrc(out);
  for (int i = 0; i < 4; ++i) out[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

using namespace std::literals;

Bytes text(std::string_view s) {
  return {s.begin(), s.end()};
}

Bytes opusHead(std::uint16_t preSkip) {
  Bytes b = text("OpusHead");
  b.push_back(1); // version
  b.push_back(1); // channels
  putLe(b, preSkip, 2);
  putLe(b, 48000, 4); // input rate, informative only
  putLe(b, 0, 2);     // gain
  b.push_back(0);     // mapping family
  return b;
}

Bytes vorbisId(std::uint32_t rate) {
  Bytes b = {1};
  const Bytes name = text("vorbis");
  b.insert(b.end(), name.begin(), name.end());
  putLe(b, 0, 4); // version
  b.push_back(2); // channels
  putLe(b, rate, 4);
  putLe(b, 0, 12); // bitrates
  b.push_back(0xb8);
  b.push_back(1); // framing
  return b;
}

Bytes audio(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 37);
  return b;
}

Bytes join(const std::vector<Bytes>& pages) {
  Bytes out;
  for (const Bytes& p : pages) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// An Opus note: head, tags, then `pages` audio pages of 1 s each, ending at `seconds` (EOS on the last).
Bytes opusNote(double seconds, std::uint16_t preSkip = 312, std::uint32_t serial = 0x1234) {
  std::vector<Bytes> pages = {page(BOS, 0, serial, 0, opusHead(preSkip)), page(0, 0, serial, 1, text("OpusTags"))};
  const int whole = static_cast<int>(seconds);
  for (int s = 1; s <= whole; ++s) pages.push_back(page(0, 48000u * s + preSkip, serial, 1 + s, audio(700, s)));
  const std::uint64_t end = static_cast<std::uint64_t>(seconds * 48000) + preSkip;
  pages.push_back(page(EOS, end, serial, 2 + whole, audio(300, 99)));
  return join(pages);
}

double lengthOf(const Bytes& file) {
  const std::span<const std::uint8_t> all(file);
  const std::span<const std::uint8_t> head = all.first(std::min(file.size(), OGG_HEAD_BYTES));
  const std::span<const std::uint8_t> tail = all.last(std::min(file.size(), OGG_TAIL_BYTES));
  return oggDuration(head, tail);
}

Bytes withEnd(Bytes file, const Bytes& more) {
  file.insert(file.end(), more.begin(), more.end());
  return file;
}

TEST(OggDuration, ReadsTheLastGranuleOfTheFirstStream) {
  const Bytes note = opusNote(4);
  const Bytes halves = opusNote(4.5); // its page before the last ends at 4 s
  const Bytes vorbis = join({page(BOS, 0, 7, 0, vorbisId(44100)), page(0, 0, 7, 1, audio(120, 1)),
                             page(0, 44100, 7, 2, audio(900, 2)), page(EOS, 110250, 7, 3, audio(400, 3))});
  Bytes damagedEnd = halves;
  damagedEnd[damagedEnd.size() - 5] ^= 0x40; // a flipped bit in the last page's audio
  Bytes fakePage = page(0, 48000u * 60 + 312, 0x1234, 9, audio(50, 5));
  fakePage[30] ^= 1; // "OggS" inside audio data: a page whose checksum does not match
  const Bytes otherStream = page(EOS, 48000u * 90, 0x9999, 3, audio(200, 4));

  struct Case {
    const char* what;
    Bytes file;
    double seconds;
  };
  const std::vector<Case> cases = {
      {"opus, pre-skip taken off", note, 4.0},
      {"opus of 47 s over many pages", opusNote(47.5), 47.5},
      {"opus without pre-skip", opusNote(2.25, 0), 2.25},
      {"vorbis at its own rate", vorbis, 2.5},
      {"last page damaged: the one before", damagedEnd, 4.0},
      {"last page cut short: the one before", Bytes(halves.begin(), halves.end() - 40), 4.0},
      {"a page closing no packet is passed over",
       withEnd(note, page(0, NO_GRANULE, 0x1234, 7, audio(255, 6), /*open=*/true)), 4.0},
      {"false page start in the audio", withEnd(note, fakePage), 4.0},
      {"another stream's page after it", withEnd(note, otherStream), 4.0},
      {"trailing bytes after the last page", withEnd(note, text("garbage at the end")), 4.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(lengthOf(c.file), c.seconds) << c.what;
}

TEST(OggDuration, TellsNoLengthForWhatItCannotRead) {
  const Bytes note = opusNote(4);
  Bytes noBeginFlag = note;
  noBeginFlag[5] = 0;
  Bytes damagedHead = note;
  damagedHead[40] ^= 0x01;
  Bytes theora = {0x80};
  for (char c : std::string_view("theora")) theora.push_back(static_cast<std::uint8_t>(c));
  theora.resize(42, 0);

  struct Case {
    const char* what;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"mp4", text("\0\0\0\x20"
                   "ftypM4A \0\0\0\0M4A mp42isom\0\0\0\0"sv)},
      {"mp3", text("ID3\x04\0\0\0\0\0\0\xff\xfb\x90\x64"sv)},
      {"first page without the begin flag", noBeginFlag},
      {"first page damaged", damagedHead},
      {"another codec", join({page(BOS, 0, 3, 0, theora), page(EOS, 900, 3, 1, audio(80, 1))})},
      {"headers only: granule before the pre-skip", join({page(BOS, 0, 5, 0, opusHead(312))})},
      {"cut inside the first page", Bytes(note.begin(), note.begin() + 30)},
      {"no complete page of the stream in the tail",
       join({page(BOS, 0, 5, 0, opusHead(312)), page(EOS, 96000, 6, 1, audio(100, 2))})},
  };
  for (const Case& c : cases) EXPECT_LT(lengthOf(c.file), 0) << c.what;
}

TEST(OggDuration, ReadsTheTailOfALongRecordingCutMidPage) {
  // Two minutes: the tail starts inside a page, and head and tail are apart.
  const Bytes note = opusNote(120.75);
  ASSERT_GT(note.size(), OGG_TAIL_BYTES + OGG_HEAD_BYTES);
  EXPECT_DOUBLE_EQ(lengthOf(note), 120.75);
}

} // namespace
} // namespace charlario
