#!/usr/bin/perl
# make_blocks.pl FOLDER: files of analysis blocks for the replay comparison, one file per kind
# of input, several blocks each so that the smoothing carries. A block is 4162 little-endian
# floats: 14 header values, 2048 band samples, 2048 bin samples, 52 unread ones.
use strict;
use warnings;

my $folder = shift or die "usage: make_blocks.pl FOLDER\n";
my $pi = 4 * atan2(1, 1);

# Values are numbers, or bit patterns given as 'bits:0x...'.
sub word {
    my ($v) = @_;
    return $v =~ /^bits:(0x[0-9A-Fa-f]+)$/ ? pack('L<', hex $1) : pack('f<', $v);
}

sub block {
    my ($header, $band, $bin) = @_;
    my @header = (0) x 14;
    @header[11, 12] = @$header;
    return join '', map { word($_) } @header, @$band, @$bin, (0) x 52;
}

sub sine {
    my ($amplitude, $frequency, $phase) = @_;
    return [map { $amplitude * sin(2 * $pi * $frequency * $_ / 48000 + $phase) } 0 .. 2047];
}

my $seed = 12345;
sub noise {
    my ($amplitude) = @_;
    return [map { $seed = ($seed * 1103515245 + 12345) % 2147483648; $amplitude * ($seed / 1073741824 - 1) } 0 .. 2047];
}

sub with {
    my ($samples, %at) = @_;
    my @copy = @$samples;
    $copy[$_] = $at{$_} for keys %at;
    return \@copy;
}

my %files = (
    silence => [map { block([0, 0], [(0) x 2048], [(0) x 2048]) } 1 .. 3],
    sines => [map { block([50.0 - 10 * $_, -17.75], sine(0.5, 1000 * $_, 0.1), sine(0.25 / $_, 3000, 0)) } 1 .. 4],
    noise => [map { block([12345.678, -0.999], noise(1.0), noise(0.01 * $_)) } 1 .. 4],
    nan => [
        block(['bits:0x7FC00000', 'bits:0x7F800000'], with(sine(0.5, 440, 0), 5 => 'bits:0x7FC00000'), sine(0.5, 440, 0)),
        block(['bits:0xFFC00000', 'bits:0xFF800000'], sine(0.5, 440, 0), with(sine(0.5, 440, 0), 0 => 'bits:0x7F800001')),
        block([1, 2], [('bits:0x7FC00000') x 2048], [('bits:0xFFC00000') x 2048]),
        block([3, 4], sine(0.5, 440, 0), sine(0.5, 440, 0)),
    ],
    huge => [
        block([3e9, -3e9], [(3e38, -3e38) x 1024], [('bits:0x7F800000', 'bits:0xFF800000') x 1024]),
        block([2147483520, -2147483648], sine(1e30, 2000, 0), with(sine(1e-30, 2000, 0), 7 => 'bits:0x00000001')),
        block([-1e38, 1e38], noise(1e20), noise(3e38)),
    ],
);

for my $name (sort keys %files) {
    open my $out, '>:raw', "$folder/$name.blocks" or die "$folder/$name.blocks: $!\n";
    print $out @{$files{$name}};
    close $out or die "$folder/$name.blocks: $!\n";
}
