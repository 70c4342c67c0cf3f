// A small, strict reader of the MFi (".mld") files the converter writes, so
// that tests can check what a file says rather than only its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mfi {

// Decodes one byte buffer in a single forward pass: the fixed fields, the header's chunks up to
// its stated end, then the track's events up to the last byte. Each event's delta adds to a
// running tick that stamps notes, volumes and the end. The first broken rule stops the pass with a
// reason and position in error; what was gathered by then stays in the result, so callers check
// error first.
struct Note {
    std::int64_t tick;
    int voice, key, gate;
};

struct Volume {
    std::int64_t tick;
    int voice, level;
};

struct File {
    std::string error;  // empty when the file reads cleanly
    std::string title, author;
    int timebase = 0, tempo = 0;
    std::int64_t endTick = -1;
    std::vector<Note> notes;
    std::vector<Volume> volumes;
};

inline File Read(const std::vector<std::uint8_t>& b)
{
    File f;
    std::size_t pos = 0;
    auto need = [&](std::size_t n) { return pos + n <= b.size(); };
    // Big-endian, with no bounds check of its own: the caller makes sure the bytes are there.
    auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
        return v;
    };
    auto fail = [&](const std::string& why) {
        f.error = why + " at " + std::to_string(pos);
        return f;
    };
    if (b.size() < 13 || std::string(b.begin(), b.begin() + 4) != "melo") return fail("no melo");
    if (be(4, 4) != b.size() - 8) return fail("size field");
    // Counted from byte 10, so the three type bytes are included: a length of 3 means no chunks,
    // and a smaller one fails as "header length".
    const std::size_t headerEnd = 10 + be(8, 2);
    if (b[10] != 1 || b[11] != 1 || b[12] != 1) return fail("types");
    pos = 13;
    while (pos < headerEnd) {
        if (!need(6)) return fail("chunk header");
        const std::string id(b.begin() + pos, b.begin() + pos + 4);
        const std::size_t len = be(pos + 4, 2);
        pos += 6;
        if (!need(len)) return fail("chunk payload");
        const std::string payload(b.begin() + pos, b.begin() + pos + len);
        if (id == "titl") f.title = payload;
        if (id == "copy") f.author = payload;
        if (id == "vers" && payload != "0100") return fail("version");
        pos += len;
    }
    if (pos != headerEnd) return fail("header length");
    if (!need(8) || std::string(b.begin() + pos, b.begin() + pos + 4) != "trac") return fail("no trac");
    if (be(pos + 4, 4) != b.size() - pos - 8) return fail("track length");
    pos += 8;
    static const int kTimebases[16] = {6, 12, 24, 48, 96, 192, 384, 0, 15, 30, 60, 120, 240, 480, 960, 0};
    std::int64_t tick = 0;
    while (pos < b.size()) {
        if (!need(3)) return fail("event");
        // A delta is one byte, so a gap over 255 ticks takes several events; a 0xDE event does
        // nothing but add its delta.
        tick += b[pos];
        const int status = b[pos + 1];
        if (status != 0xFF) {
            if ((status & 63) > 62 || b[pos + 2] == 0) return fail("note");
            // Voice in the top two bits, key in the low six: status 0x45 is voice 1, key 5.
            f.notes.push_back({tick, status >> 6, status & 63, b[pos + 2]});
            pos += 3;
            continue;
        }
        const int command = b[pos + 2];
        pos += 3;
        if (command >= 0xF0) {
            if (!need(2)) return fail("long event");
            // A length running past the buffer ends the loop, and the missing end event is then
            // reported.
            pos += 2 + be(pos, 2);
            continue;
        }
        if (command < 0x80 || !need(1)) return fail("command");
        const int data = b[pos++];
        if (command >= 0xC0 && command <= 0xCF) {
            f.timebase = kTimebases[command - 0xC0];
            f.tempo = data;
            if (f.timebase == 0) return fail("timebase");
        } else if (command == 0xE2) {
            f.volumes.push_back({tick, data >> 6, data & 63});
        } else if (command == 0xDF) {
            f.endTick = tick;
            if (pos != b.size()) return fail("events after the end");
        } else if (command != 0xDE) {
            return fail("unknown command");
        }
    }
    if (f.endTick < 0) return fail("no end of track");
    return f;
}

}  // namespace mfi
