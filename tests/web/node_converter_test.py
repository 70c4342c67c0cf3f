#!/usr/bin/env python3
"""pelmo-node.mjs against the desktop converter, byte for byte: the same
texts in the same folder, converted by each in turn with --no-window -q
--midi, must leave the same WAV, MLD and MIDI files, say the same and end
with the same exit status.  The texts: the examples, the fuzz corpus, and
random texts made from a seed (notes, rests, every command with numbers in
and out of range, a second voice, stray and Shift-JIS bytes).

    node_converter_test.py PELMO NODE_MODULE SOURCE_DIR [RANDOM_TEXTS]

Exits 77 (skipped) when the module or Node is missing.
"""
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile


def random_text(rng):
    parts = []
    for _ in range(rng.randint(1, 40)):
        kind = rng.random()
        if kind < 0.45:
            parts.append(rng.choice(['', '', '+', '-']) + rng.choice('cdefgabCDEFGAB'))
        elif kind < 0.55:
            parts.append('r')
        elif kind < 0.85:
            letter = rng.choice('tvomTVOM')
            digits = 1 if letter in 'oO' else 3
            number = rng.choice([rng.randint(0, 10 ** digits - 1), rng.randint(1, 100)])
            parts.append(letter + str(number).zfill(digits)[:rng.randint(0, digits + 1)])
        elif kind < 0.88:
            parts.append('=')
        elif kind < 0.95:
            parts.append(rng.choice([' ', '\r\n', '\t', 'x', '\x1a' if rng.random() < 0.2 else '']))
        else:
            parts.append(rng.choice(['\x82\xa0', '\x83\x5c', '\x81', '\xff']))
    return ''.join(parts).encode('latin-1')


def run(program, folder, names):
    env = dict(os.environ, LANG='C', LC_ALL='C')
    result = subprocess.run(program + ['--no-window', '-q', '--midi'] + names, cwd=folder, env=env,
                            capture_output=True, timeout=900)
    return result.returncode, result.stdout, result.stderr


def main():
    desktop, module, source = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 300
    node = shutil.which('node') or shutil.which('nodejs')
    if not os.path.exists(module) or not node:
        print('skipped: no %s or no node' % module)
        return 77
    texts = {}
    for folder in ['examples', 'tests/fuzz/corpus/mml']:
        for name in sorted(os.listdir(os.path.join(source, folder))):
            with open(os.path.join(source, folder, name), 'rb') as f:
                texts[folder.replace('/', '_') + '_' + name + ('' if name.endswith('.txt') else '.txt')] = f.read()
    rng = random.Random(45)
    for i in range(count):
        texts['random%03d.txt' % i] = random_text(rng)
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        made = {}
        for label, program in [('desktop', [desktop]), ('node', [node, module])]:
            folder = os.path.join(work, label)
            os.mkdir(folder)
            for name, data in texts.items():
                with open(os.path.join(folder, name), 'wb') as f:
                    f.write(data)
            # All texts in one run, then each of a few refused or missing ones.
            outcomes = [run(program, folder, sorted(texts))]
            for words in (['missing.txt'], ['examples_kaeru.txt', 'missing.txt'], ['.'], ['random000.wav']):
                outcomes.append(run(program, folder, words))
            made[label] = (folder, [(s, o.replace(folder.encode(), b'DIR'), e.replace(folder.encode(), b'DIR'))
                                    for s, o, e in outcomes])
        (dfolder, doutcomes), (nfolder, noutcomes) = made['desktop'], made['node']
        for k, (d, n) in enumerate(zip(doutcomes, noutcomes)):
            if d != n:
                failures += 1
                print('run %d differs:\n desktop %r\n node    %r' % (k, d, n))
        names = sorted(set(os.listdir(dfolder)) | set(os.listdir(nfolder)))
        compared = 0
        for name in names:
            a, b = os.path.join(dfolder, name), os.path.join(nfolder, name)
            if not (os.path.exists(a) and os.path.exists(b)) or not filecmp.cmp(a, b, shallow=False):
                failures += 1
                print('differs: %s' % name)
            compared += 1
        print('%d texts, %d files compared, %d differences' % (len(texts), compared, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
