#!/usr/bin/env perl
# make_wav.pl KIND FILE: the WAV files of the host's Wine test.
#   sweep-silence: 6 s of 48 kHz stereo 32-bit float, a tone rising from 200 Hz to 8 kHz, with
#                  4.5 s of silence in the middle: the levels decay to zero, and passes then
#                  publish equal records
#   pcm16: 1 s of a 1 kHz tone, 16-bit integer
#   truncated: the float file with its data cut short of what its header declares
#   stream: the float file as a writer that streams leaves it, 0xFFFFFFFF in its RIFF and data sizes
#   not-riff: text
#   unsupported: a header of 8-bit mu-law samples
use strict;
use warnings;

my ($kind, $path) = @ARGV;
my ($rate, $channels) = (48000, 2);
my $pi = 4 * atan2(1, 1);

sub wav {
    my ($tag, $bits, $frames, $samples) = @_;
    my $block = $channels * $bits / 8;
    my $fmt = pack("v v V V v v", $tag, $channels, $rate, $rate * $block, $block, $bits);
    my $bytes = $frames * $block;
    return "RIFF" . pack("V", 4 + 8 + length($fmt) + 8 + $bytes) . "WAVE" . "fmt " . pack("V", length($fmt)) . $fmt
        . "data" . pack("V", $bytes) . $samples;
}

my $body;
if ($kind eq "sweep-silence" || $kind eq "truncated" || $kind eq "stream") {
    my $frames = 6 * $rate;
    my ($phase, $samples) = (0, "");
    for my $i (0 .. $frames - 1) {
        $phase += 2 * $pi * 200 * 40**($i / $frames) / $rate;
        my $v = ($i >= 0.7 * $rate && $i < 5.2 * $rate) ? 0 : 0.5 * sin($phase);
        $samples .= pack("f< f<", $v, $v);
    }
    $body = wav(3, 32, $frames, $samples);
    $body = substr($body, 0, length($body) / 2) if $kind eq "truncated";
    if ($kind eq "stream") {
        substr($body, 4, 4) = pack("V", 0xFFFFFFFF);
        substr($body, index($body, "data") + 4, 4) = pack("V", 0xFFFFFFFF);
    }
} elsif ($kind eq "pcm16") {
    my $samples = "";
    for my $i (0 .. $rate - 1) {
        my $v = int(16000 * sin(2 * $pi * 1000 * $i / $rate));
        $samples .= pack("s< s<", $v, $v);
    }
    $body = wav(1, 16, $rate, $samples);
} elsif ($kind eq "not-riff") {
    $body = "this is not a RIFF file\n" x 40;
} elsif ($kind eq "unsupported") {
    $body = wav(7, 8, $rate / 10, "\0" x ($rate / 10 * $channels));
} else {
    die "unknown kind $kind\n";
}
open(my $out, ">:raw", $path) or die "$path: $!\n";
print $out $body;
close($out);
