#!/usr/bin/python3
"""Reads a Standard MIDI File with mido, an independent reader, and prints
what it holds, one item a line, for the MIDI tests to hold against the
voices of the text:

  file FORMAT DIVISION TRACKS
  track INDEX NAME-HEX END-TICK
  tempo TRACK TICK MICROSECONDS
  program TRACK TICK CHANNEL PROGRAM
  note TRACK CHANNEL KEY VELOCITY START-TICK END-TICK START-SECONDS END-SECONDS
  length SECONDS

Fails on anything a strict reading objects to: bytes left over, chunk
lengths that do not add up, a note ended twice or never, an event after the
end of a track.
"""
import struct
import sys

import mido


def check_chunks(data, tracks):
    pos = 0
    seen = 0
    while pos < len(data):
        kind, length = struct.unpack(">4sI", data[pos:pos + 8])
        if pos + 8 + length > len(data):
            raise SystemExit("chunk %r runs past the end" % kind)
        if kind == b"MTrk":
            seen += 1
        pos += 8 + length
    if seen != tracks:
        raise SystemExit("%d track chunks, the header says %d" % (seen, tracks))


def main(path):
    data = open(path, "rb").read()
    midi = mido.MidiFile(path, clip=False)
    check_chunks(data, len(midi.tracks))
    print("file", midi.type, midi.ticks_per_beat, len(midi.tracks))

    # Seconds of every tick, from the tempo map of the whole file.
    tempos = []
    for index, track in enumerate(midi.tracks):
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == "set_tempo":
                tempos.append((tick, msg.tempo))
                print("tempo", index, tick, msg.tempo)
    tempos.sort()

    def seconds(at):
        total, last, tempo = 0.0, 0, 500000
        for tick, value in tempos:
            if tick >= at:
                break
            total += (tick - last) * tempo / midi.ticks_per_beat / 1e6
            last, tempo = tick, value
        return total + (at - last) * tempo / midi.ticks_per_beat / 1e6

    for index, track in enumerate(midi.tracks):
        tick = 0
        name = b""
        sounding = {}
        ended = False
        for msg in track:
            if ended:
                raise SystemExit("an event after the end of track %d" % index)
            tick += msg.time
            if msg.type == "track_name":
                name = msg.name.encode("latin-1")
            elif msg.type == "program_change":
                print("program", index, tick, msg.channel, msg.program)
            elif msg.type == "note_on" and msg.velocity > 0:
                if (msg.channel, msg.note) in sounding:
                    raise SystemExit("note %d started twice" % msg.note)
                sounding[(msg.channel, msg.note)] = (tick, msg.velocity)
            elif msg.type in ("note_on", "note_off"):
                start, velocity = sounding.pop((msg.channel, msg.note))
                print("note", index, msg.channel, msg.note, velocity, start, tick,
                      repr(seconds(start)), repr(seconds(tick)))
            elif msg.type == "end_of_track":
                ended = True
        if sounding or not ended:
            raise SystemExit("track %d ends badly" % index)
        print("track", index, name.hex() or "-", tick)
    print("length", repr(midi.length))


if __name__ == "__main__":
    main(sys.argv[1])
