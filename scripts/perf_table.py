#!/usr/bin/env python3
"""Turns the benchmarks' JSON output (one file per program) into docs/PERFORMANCE.md.

Every benchmark that reports a megapixels-per-second counter gets a row; a peer's benchmark
(giflib, netpbm, ImageMagick) is put beside ours where both do the same job in the same run.
"""
import glob
import json
import os
import platform
import re
import sys

RATE = re.compile(r"(?i)^(?:(pixmill|magick)_)?(?:in |out )?(mp|mpix|mpx|mpixel)/s$")
PEERS = ("giflib", "netpbm", "imagemagick", "tgatoppm", "magick")

# Our benchmark -> the peers' benchmarks doing the same job in the same program. By family: the
# peer of "Family/width:384/..." is "PeerFamily/width:384/..." (same arguments); a full name
# pairs that benchmark alone. Names are compared with Google Benchmark's "/real_time"-style
# suffixes taken off.
FAMILY_PAIRS = {
    "PixmillGifDecode": ["GiflibDecode"],
    "PixmillGifEncode": ["GiflibEncode"],
    "PixmillPcxToRgbCommand": ["NetpbmPcxtoppmCommand"],
    "PixmillIlbmToRgbCommand": ["NetpbmIlbmtoppmCommand"],
    "PixmillCommand": ["Tgatoppm", "ImageMagick"],
    "JpegDecode": ["LibjpegDecode"],
    "PixmillPngToRgbCommand": ["NetpbmPngtopnmCommand"],
    "PixmillJpegToRgbCommand": ["NetpbmJpegtopnmCommand"],
    "PixmillRgbToPngCommand": ["NetpbmPnmtopngCommand"],
}
NAME_PAIRS = {
    "ScalergbTool/768/560/384/280": ["ImageMagickConvert/768/560/384/280/1"],
    "ScalergbTool/384/280/768/560": ["ImageMagickConvert/384/280/768/560/1"],
}


def peers_of(name):
    if name in NAME_PAIRS:
        return NAME_PAIRS[name]
    family, _, arguments = name.partition("/")
    return [peer + ("/" + arguments if arguments else "") for peer in FAMILY_PAIRS.get(family, [])]
SUFFIX = re.compile(r"/(real_time|manual_time|min_time:[0-9.]+|iterations:\d+)$")


def plain(name):
    while True:
        shorter = SUFFIX.sub("", name)
        if shorter == name:
            return name
        name = shorter


def size_of(name):
    m = re.search(r"/(\d{3})/(\d{3})/(\d{3})/(\d{3})", name)
    if m:
        return f"{m[1]}×{m[2]} → {m[3]}×{m[4]}"
    m = re.search(r"width:(\d+)", name)
    if m:
        width = int(m[1])
        return f"{width}×{width * 280 // 384}"  # the screen sizes keep the 384 x 280 shape
    m = re.search(r"(\d{3})x(\d{3})", name)
    if m:
        return f"{m[1]}×{m[2]}"
    return ""


def rates(bench):
    found = {}
    for key, value in bench.items():
        if isinstance(value, (int, float)) and RATE.match(key):
            found[key] = value
    if "pictures/s" in bench:
        found["pictures/s"] = bench["pictures/s"]
    return found


def fmt(value):
    return f"{value:,.1f}" if value >= 10 else f"{value:.2f}"


def main():
    directory, load_before, load_after = sys.argv[1], sys.argv[2], sys.argv[3]
    rows = []
    context = {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        program = os.path.basename(path)[:-5]
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            rows.append((program, "(no output)", "", "", "", ""))
            continue
        context = data.get("context", context)
        benches = {plain(b["name"]): b for b in data.get("benchmarks", [])
                   if b.get("run_type", "iteration") == "iteration"}
        peers_used = {peer for name in benches for peer in peers_of(name) if peer in benches}
        for name, bench in benches.items():
            if name in peers_used:
                continue  # shown beside ours
            if bench.get("error_occurred"):
                rows.append((program, name, size_of(name), "skipped: " + bench.get("error_message", ""), "", ""))
                continue
            found = rates(bench)
            # Quality counters go beside the name: "PSNR_pixmill_dB" reads "PSNR pixmill 37.9 dB".
            quality = ", ".join(f"{key[:-3].replace('_', ' ')} {value:.1f} dB" for key, value in bench.items()
                                if key.endswith("_dB") and isinstance(value, (int, float)))
            if not found and not quality:
                continue
            ours = {k: v for k, v in found.items() if not k.lower().startswith("magick")}
            ours_text = ", ".join((f"{fmt(v)} ({k})" if len(ours) > 1 else fmt(v)) for k, v in ours.items())
            peer_names, peer_texts = [], []
            theirs = {k: v for k, v in found.items() if k.lower().startswith("magick")}
            if theirs:
                peer_names.append("ImageMagick")
                peer_texts.append(", ".join(fmt(v) for v in theirs.values()))
            for peer in peers_of(name):
                if peer not in benches:
                    continue
                peer_rates = rates(benches[peer])
                peer_names.append(peer)
                shown = {k: v for k, v in peer_rates.items() if "out" in k} or peer_rates
                peer_texts.append(", ".join(fmt(v) for v in shown.values()) if shown else "skipped")
            label = os.path.basename(bench.get("label", ""))
            notes = "; ".join(text for text in (label, quality) if text)
            rows.append((program, name + (f" ({notes})" if notes else ""), size_of(name), ours_text,
                         "<br>".join(peer_names), "<br>".join(peer_texts)))

    print("# Performance")
    print()
    print("Megapixels per second (pictures per second for the batch rows), measured by the")
    print("`bench/` programs on the corpus photographs (`coffee-384x280.tga`, `astronaut-768x560.tga`;")
    print("a generated picture stands in where the corpus is missing). Peers are measured in the")
    print("same program run. Regenerate with `scripts/perf-table.sh`.")
    print()
    cpu = context.get("num_cpus", "?")
    mhz = context.get("mhz_per_cpu", "?")
    print(f"Machine: {platform.machine()}, {cpu} CPUs at {mhz} MHz, {context.get('date', '')}; pixmill built "
          f"{os.environ.get('PIXMILL_BUILD_TYPE', '?')}. Load average "
          f"before the run {load_before}, after {load_after}: the machine is shared, so the figures are "
          "noisy; compare rows of one run rather than runs.")
    print()
    print("Rows of the `*Command` kind time whole programs (start-up and file I/O included) against")
    print("the peer's program, every one writing its result into a file on a RAM file system; the")
    print("`Tool/` rows run each conversion tool in process, file in, file out; the others time the")
    print("pixel work in memory. Scaling rows give input and output megapixels; the peer column of a")
    print("scaling row gives the peer's output rate.")
    print()
    print("Every codec and tool is measured at both screen sizes, 384×280 (the corpus's coffee photograph)")
    print("and 768×560 (the astronaut); the CLUT rows scale three corpus photographs to each size, and the")
    print("scaling rows go between the two sizes.")
    print()
    print("| Program | Benchmark | Size | pixmill MP/s | Peer (same run) | Peer MP/s |")
    print("|---|---|---|---:|---|---:|")
    for r in rows:
        print("| " + " | ".join(str(c) for c in r) + " |")


if __name__ == "__main__":
    main()
