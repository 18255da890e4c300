#!/usr/bin/env perl
# wav_data.pl FILE: the bytes of the WAV file's data chunk, on standard output.
use strict;
use warnings;

open(my $in, "<:raw", $ARGV[0]) or die "$ARGV[0]: $!\n";
my $data = do { local $/; <$in> };
my $at = 12;
while ($at + 8 <= length($data)) {
    my ($chunk, $size) = unpack("a4 V", substr($data, $at, 8));
    if ($chunk eq "data") {
        binmode(STDOUT);
        print substr($data, $at + 8, $size);
        exit 0;
    }
    $at += 8 + $size + ($size & 1);
}
die "no data chunk in $ARGV[0]\n";
