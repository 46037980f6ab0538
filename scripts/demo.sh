#!/usr/bin/env bash
# The main job on generated sample pictures: builds, makes sample pictures in the PC formats,
# converts them with `pixmill convert` into every output format, and shows what was written.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
pixmill=$PWD/build/bin/pixmill
out=$PWD/build/demo
rm -rf "$out" && mkdir -p "$out/samples"

echo "== sample pictures (ImageMagick's built-in logo, 384x280, in each PC format)"
(
  cd "$out/samples"
  convert logo: -resize '384x280!' ppm:logo.ppm
  pnmquant 256 logo.ppm > logo256.ppm 2>/dev/null
  convert logo256.ppm -colors 200 gif-logo.gif
  ppmtopcx -8bit logo256.ppm > pcx-logo.pcx 2>/dev/null
  ppmtoilbm -maxplanes 8 -compress logo256.ppm > lbm-logo.lbm 2>/dev/null
  pamtotga -rgb logo.ppm > tga-logo.tga 2>/dev/null
  convert logo: -resize '768x560!' ppm:- | pamtotga -rgb > background.tga 2>/dev/null
  rm -f logo.ppm logo256.ppm
)
samples=("$out"/samples/{gif-logo.gif,pcx-logo.pcx,lbm-logo.lbm,tga-logo.tga})
"$pixmill" identify "${samples[@]}"

failed=0
convert_to() {  # FORMAT DIR [pixmill convert options...]
  local format=$1 dir=$out/$2
  shift 2
  mkdir -p "$dir"
  echo
  echo "== $format"
  if ! (cd "$dir" && "$pixmill" convert -t "$format" "$@" "${samples[@]}" >convert.log); then
    failed=1
    tail -n 20 "$dir/convert.log"
  fi
  for f in "$dir"/*-logo.*; do
    [ -e "$f" ] || continue
    "$pixmill" identify "$f" || true
  done
}

convert_to "RGB 888" rgb888
convert_to "Cut RGB 888" cut --set cutWidth=200 --set cutHeight=100
convert_to "RGB 555" rgb555
convert_to DYUV dyuv
"$pixmill" convert -t DYUV -o "$out/samples/background.D" "$out/samples/background.tga" >/dev/null
convert_to "DYUV Overlay" overlay --set "ovlBackground=$out/samples/background.D" --set ovlX=16 --set ovlY=8
convert_to "Targa RGB" targa-rgb
convert_to "Targa CLUT" targa-clut
convert_to "CLUT 8" clut8
convert_to "CLUT 7" clut7
convert_to "CLUT 4" clut4
convert_to "Run Length 7" rl7
convert_to "Run Length 3" rl3
convert_to GIF gif
convert_to PCX pcx
convert_to LBM lbm
convert_to PNG png

echo
echo "== formdump of the CD-i outputs"
"$pixmill" formdump "$out"/dyuv/tga-logo.D "$out"/clut7/gif-logo.CL7 "$out"/rl7/pcx-logo.RL7 || failed=1

echo
if ((failed)); then
  echo "some conversions failed (see above); outputs are in $out"
  exit 1
fi
echo "all conversions done; outputs are in $out"
