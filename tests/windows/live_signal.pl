#!/usr/bin/env perl
# live_signal.pl SECONDS RAW WAV: 48 kHz stereo 32-bit float whose samples are all distinct, as a
# raw file for ALSA's file plugin, padded with a second of zeros (after its end the capture stream
# repeats its last buffer), and as a WAV of the same samples, unpadded.
use strict;
use warnings;

my ($seconds, $raw, $wav) = @ARGV;
my ($rate, $channels) = (48000, 2);
my $count = $seconds * $rate * $channels;
my $samples = pack("f<*", map { (($_ * 7919) % 1000003) / 1000003.0 - 0.5 } 1 .. $count);
open(my $r, ">:raw", $raw) or die "$raw: $!\n";
print $r $samples, "\0" x (4 * $rate * $channels);
close($r);
my $fmt = pack("v v V V v v", 3, $channels, $rate, $rate * 4 * $channels, 4 * $channels, 32);
open(my $w, ">:raw", $wav) or die "$wav: $!\n";
print $w "RIFF", pack("V", 4 + 8 + length($fmt) + 8 + length($samples)), "WAVE", "fmt ", pack("V", length($fmt)),
    $fmt, "data", pack("V", length($samples)), $samples;
close($w);
