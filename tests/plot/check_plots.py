#!/usr/bin/python3
"""Checks the pictures of tarnwick-convert --plot with readers of our own
choosing: PNGs decoded here with zlib and struct (size, and each channel's
colour present), SVGs parsed by xml.etree, PDFs by their header and trailer.

  check_plots.py CONVERTER SAMPLEGEN WORKDIR [--wine] [--formats png,svg,pdf]

The channels and their colours come from the converter's --info --json.
"""
import json
import os
import struct
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

# The trace colours in order and the digital lanes' colour (src/plot/figure.cpp).
PALETTE = [(0, 114, 178), (213, 94, 0), (204, 121, 167), (184, 128, 0),
           (56, 140, 200), (140, 125, 0), (0, 158, 115), (0, 0, 0)]
LANE = (0, 158, 115)
# More pixels of a colour than the legend's swatch (18 x 3) holds.
LEAST_PIXELS = 120


def read_png(path):
    """Width, height and the RGB pixels (bytes, 3 per pixel) of an 8-bit PNG."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) == crc, 'bad CRC in ' + kind.decode()
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    assert depth == 8 and interlace == 0, header
    channels = {2: 3, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    pixels = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        if channels == 4:
            del row[3::4]
        pixels += row
    return width, height, bytes(pixels)


def colour_counts(pixels):
    counts = {}
    for i in range(0, len(pixels), 3):
        key = pixels[i:i + 3]
        counts[key] = counts.get(key, 0) + 1
    return counts


def expected_colours(info):
    colours, index = [], 0
    for group in info.get('groups', []):
        for channel in group['channels']:
            if group['name'] == 'digital':
                colours.append((channel['name'], LANE))
            else:
                colours.append((channel['name'], PALETTE[index % len(PALETTE)]))
                index += 1
    return colours


def check_png(path, info, size):
    width, height, pixels = read_png(path)
    assert (width, height) == size, '%s is %dx%d, not %dx%d' % (path, width, height, *size)
    counts = colour_counts(pixels)
    for name, colour in expected_colours(info):
        seen = counts.get(bytes(colour), 0)
        assert seen >= LEAST_PIXELS, '%s: %s\'s colour %s in %d pixels' % (path, name, colour, seen)
    return len(expected_colours(info))


def check_svg(path, info, size):
    root = ElementTree.parse(path).getroot()
    assert root.tag.endswith('svg'), root.tag
    # The size in pixels, as --plot-size gives it, and the drawing's units the same pixels.
    given = (root.get('width'), root.get('height'))
    assert given == ('%dpx' % size[0], '%dpx' % size[1]), '%s is %s x %s, not %dx%d px' % (path, *given, *size)
    assert [float(v) for v in root.get('viewBox').split()] == [0, 0, *size], root.get('viewBox')
    strokes = ' '.join(e.get('style', '') + ' ' + e.get('stroke', '') for e in root.iter())
    for name, colour in expected_colours(info):
        text = 'rgb(%d,%d,%d)' % colour
        percent = 'rgb(%s%%,%s%%,%s%%)' % tuple(('%.6f' % (c * 100 / 255)).rstrip('0').rstrip('.') for c in colour)
        assert text in strokes or percent in strokes or ('%02x%02x%02x' % colour) in strokes.lower(), \
            '%s: no stroke in %s\'s colour %s' % (path, name, colour)


def check_pdf(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert data.startswith(b'%PDF-') and b'%%EOF' in data[-64:], path


def main():
    args = sys.argv[1:]
    wine = '--wine' in args
    formats = ['png', 'svg', 'pdf']
    if '--formats' in args:
        formats = args[args.index('--formats') + 1].split(',')
        del args[args.index('--formats'):args.index('--formats') + 2]
    args = [a for a in args if a != '--wine']
    converter, samplegen, work = [os.path.abspath(a) for a in args]
    # Relative paths from the work folder: a Windows program reads "/x" as a switch.
    os.makedirs(work, exist_ok=True)
    os.chdir(work)
    samples = 'samples'
    os.makedirs(samples, exist_ok=True)
    subprocess.run([samplegen, samples, '4000'], check=True, stdout=subprocess.DEVNULL)
    run = (['wine', converter] if wine else [converter])
    files = sorted(os.listdir(samples))
    # An odd height too: the PNG writer deflates the two halves of the rows apart.
    sizes = [(f, (1200, 800)) for f in formats] + [('png', (640, 480)), ('png', (641, 479))]
    sizes += [('svg', (641, 479))] if 'svg' in formats else []
    for kind, size in sizes:
        out = '%s-%dx%d' % (kind, *size)
        # A fresh folder: a picture that exists is replaced only with --overwrite.
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        command = run + ['--quiet', '--format', 'none', '--plot', kind, '-C', out]
        if size != (1200, 800):
            command += ['--plot-size', '%dx%d' % size]
        subprocess.run(command + [os.path.join(samples, f) for f in files], check=True)
        for f in files:
            info = json.loads(subprocess.run(run + ['--info', '--json', os.path.join(samples, f)], check=True,
                                             capture_output=True, text=True).stdout.splitlines()[0])
            picture = os.path.join(out, os.path.splitext(f)[0] + '.' + kind)
            if kind == 'png':
                channels = check_png(picture, info, size)
                print('%s: %dx%d PNG, %d channel colours present' % (f, *size, channels))
            elif kind == 'svg':
                check_svg(picture, info, size)
                print('%s: %dx%d px SVG parsed, every channel stroked' % (f, *size))
            else:
                check_pdf(picture)
                print('%s: PDF whole' % f)
        leftovers = [n for n in os.listdir(out) if n.endswith('.part')]
        assert not leftovers, leftovers
    print('all pictures checked')


if __name__ == '__main__':
    main()
