#!/bin/sh
# Makes the elementary-stream files the RTSP test server loops:
#   make_media.sh OUTDIR [bench]
# Small 2-second files of a known solid colour (H.264 with access unit
# delimiters, no B-frames, a keyframe every second) plus audio tracks; with
# "bench", also a 1920x1080 25 fps H.264 pattern for the stream benchmark.
set -eu
out="$1"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
x264="-c:v libx264 -preset ultrafast -tune zerolatency -bf 0 -g 25 -x264-params aud=1 -bsf:v h264_mp4toannexb"

# Red 320x240 (BT.601 limited: Y 81, Cb 90, Cr 240).
ff -f lavfi -i color=c=0xFF0000:size=320x240:rate=25 -t 2 $x264 -pix_fmt yuv420p -f h264 red_320x240.h264
# Blue 160x120 for the switch.
ff -f lavfi -i color=c=0x0000FF:size=160x120:rate=25 -t 2 $x264 -pix_fmt yuv420p -f h264 blue_160x120.h264
# Red 320x240 for 2 s, then blue 160x120: one stream whose size changes.
cat red_320x240.h264 blue_160x120.h264 > sizes_320_160.h264
# Red with one keyframe in 10 s (for recordings that never see a keyframe).
ff -f lavfi -i color=c=0xFF0000:size=320x240:rate=25 -t 10 -c:v libx264 -preset ultrafast -tune zerolatency \
   -bf 0 -g 250 -x264-params aud=1 -bsf:v h264_mp4toannexb -pix_fmt yuv420p -f h264 red_longgop_320x240.h264
# Red in full range (yuvj420p), same expected NV12 values after conversion.
ff -f lavfi -i color=c=0xFF0000:size=320x240:rate=25 -t 2 $x264 -pix_fmt yuvj420p -f h264 red_full_320x240.h264
# Tiny 6x24 in full range: libswscale writes past lines this short.
ff -f lavfi -i color=c=0xFF0000:size=6x24:rate=25 -t 2 $x264 -pix_fmt yuvj420p -f h264 red_full_6x24.h264
# Red 1x1 (4:4:4: 4:2:0 needs 2x2), a picture too small to show.
ff -f lavfi -i color=c=0xFF0000:size=2x2:rate=25 -t 2 -vf scale=1:1 $x264 -pix_fmt yuv444p -f h264 red_1x1.h264
# Odd size 321x241, 4:4:4 so the encoder takes it.
ff -f lavfi -i color=c=0xFF0000:size=321x241:rate=25 -t 2 $x264 -pix_fmt yuv444p -f h264 red_321x241.h264
# H.265, red.
ff -f lavfi -i color=c=0xFF0000:size=320x240:rate=25 -t 2 -c:v libx265 -preset ultrafast -g 25 \
   -x265-params aud=1:bframes=0:log-level=error -pix_fmt yuv420p -f hevc red_320x240.h265
# Moving pattern, 3 s with its only keyframe at the start (x264's default
# GOP), with and without access unit delimiters, and the pictures FFmpeg
# decodes from it, for comparisons.
ff -f lavfi -i testsrc2=size=320x180:rate=25 -t 3 -c:v libx264 -preset ultrafast -x264-params aud=1 \
   -pix_fmt yuv420p -bsf:v h264_mp4toannexb -f h264 pattern_320x180.h264
ff -f lavfi -i testsrc2=size=320x180:rate=25 -t 3 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -f h264 pattern_noaud_320x180.h264
ff -i pattern_320x180.h264 -f rawvideo -pix_fmt yuv420p pattern_320x180.yuv
# The pattern with each picture coded in 4 slices and a keyframe every second:
# served over RTSP, each keyframe reaches the client as 4 packets.
ff -f lavfi -i testsrc2=size=320x180:rate=25 -t 3 -c:v libx264 -preset ultrafast -bf 0 -g 25 \
   -x264-params aud=1:slices=4:sliced-threads=0 -pix_fmt yuv420p -bsf:v h264_mp4toannexb -f h264 \
   pattern_sliced_320x180.h264
ff -i pattern_sliced_320x180.h264 -f rawvideo -pix_fmt yuv420p pattern_sliced_320x180.yuv
# Audio: 1 kHz tone, 2 s.
ff -f lavfi -i sine=frequency=1000:sample_rate=44100 -t 2 -ac 1 -c:a aac -b:a 64k -f adts tone_44k.aac
ff -f lavfi -i sine=frequency=1000:sample_rate=8000 -t 2 -ac 1 -c:a pcm_alaw -f alaw tone.alaw
ff -f lavfi -i sine=frequency=1000:sample_rate=8000 -t 2 -ac 1 -c:a pcm_mulaw -f mulaw tone.ulaw

if [ "${2:-}" = "bench" ]; then
  ff -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 4 -c:v libx264 -preset veryfast -bf 0 -g 50 \
     -x264-params aud=1 -pix_fmt yuv420p -bsf:v h264_mp4toannexb -f h264 bench_1080p.h264
fi
echo done
