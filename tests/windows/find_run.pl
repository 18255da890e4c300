#!/usr/bin/env perl
# find_run.pl INPUT OUTPUT: the frame (of 8 bytes) of INPUT at which the whole of OUTPUT begins,
# found by matching OUTPUT's first frames; fails when OUTPUT is empty or not all of it follows on.
use strict;
use warnings;

my ($input, $output) = map {
    open(my $f, "<:raw", $_) or die "$_: $!\n";
    local $/;
    scalar <$f>;
} @ARGV;
die "the output is empty\n" if length($output) < 64;
my $at = index($input, substr($output, 0, 64));
die "the output's first frames are nowhere in the input\n" if $at < 0 || $at % 8;
die "the output is not the input from frame " . $at / 8 . " on\n" if substr($input, $at, length($output)) ne $output;
print $at / 8, "\n";
