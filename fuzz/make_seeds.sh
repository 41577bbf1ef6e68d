#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/: the demonstration
# files and hand-made edge cases, each behind the control bytes its target reads first
# (see the comment at the top of each target). The seeds are committed; run this again only
# to change them. Grown corpora stay outside the tree (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=fuzz/corpus
# picture_import_fuzzer's seeds, small PNG files of every kind, are kept as they are.
rm -rf "$corpus"/{chrdef_reader_fuzzer,definer_run_fuzzer,definer_differential_fuzzer,distribution_manifest_fuzzer,verification_run_fuzzer}
mkdir -p "$corpus"/{chrdef_reader_fuzzer,definer_run_fuzzer,definer_differential_fuzzer,distribution_manifest_fuzzer,verification_run_fuzzer}

repeat() { local s=$1 n=$2 out=; for ((i = 0; i < n; i++)); do out+=$s; done; printf '%s' "$out"; }
rows() { local row=$1 n=$2; for ((i = 0; i < n; i++)); do printf '"%s"\r\n' "$row"; done; }

# The character definition files, each a function that prints it.
chr_demo_small() { cat tools/demo/shapes_small.chr; }
chr_demo_large() { cat tools/demo/shapes_large.chr; }
chr_sentinel_first() { printf '1\r\n-1\r\n99\r\n'; }
chr_blank_record() { printf '1\r\n0\r\n1\r\n'; rows '' 12; printf '5\r\n'; rows 'FFFFFFFFFFFFFFFF' 12; printf '99\r\n'; }
chr_sentinel_995_100() { printf '1\r\n0\r\n99.5\r\n'; rows 'C' 12; printf '100\r\n'; rows '1' 12; printf '7\r\n'; }
chr_size_code_2() { printf '2\r\n&H3F\r\n12.5\r\n'; rows "$(repeat 'A1' 16)" 30; printf '99\r\n'; }
chr_many_digits() {
  printf '1.%s1\r\n-%s.5\r\n16777217.%s1\r\n' "$(repeat 0 820)" "$(repeat 9 9)" "$(repeat 0 810)"
  rows '  F' 12
  printf '99.%s\r\n' "$(repeat 0 830)"
}
chr_hex_octal() {
  printf '&H2\r\n&O17\r\n-&HFFFF\r\n'; rows 'F' 30
  printf '&HFFFFFFFF,'; rows '&H8000' 30; printf '&143\r\n&H100000000\r\n'
}
chr_suffixes_exponents() { printf '1.5D0#\r\n  -1E2%%\r\n3!\r\n'; rows 'abcdefABCDEF0189' 12; printf '1E39\r\n1e-50\r\n99&\r\n'; }
chr_ctrl_z_nul() { printf '1\r\n0\r\n4\r\n"F\0F\0"\r\n'; printf 'F\0F\r\n'; rows '7' 10; printf '99\r\n"unended\x1a"\r\n'; }
chr_lone_lf() { printf '1\n0\n3\nF F\n\rF\r\n'; printf 'AB\nCD,EF\r\n\t\tE\t \r\n'; rows '9' 9; printf '99'; }
chr_quoted_commas_crlf() { printf '1 , 0 ,2 '; printf '"F,F\r\nF" , "  7  "\r\n'; rows ',,,' 10; printf '99\r\n'; }
chr_long_row() { printf '1\r\n0\r\n8\r\n"%s"\r\n%s\r\n' "$(repeat 'F7' 150)" "$(repeat ' 3' 140)"; rows '' 10; printf '99\r\n'; }
chr_ends_inside() { printf '1\r\n0\r\n6\r\n'; rows 'E' 5; }
chr_unclosed_quote() { printf '1\r\n0\r\n6\r\n"EEEE\r\nEE'; }
edge_cases=(sentinel_first blank_record sentinel_995_100 size_code_2 many_digits hex_octal
  suffixes_exponents ctrl_z_nul lone_lf quoted_commas_crlf long_row ends_inside unclosed_quote)

# chrdef_reader_fuzzer: 4 bytes of reads (single, long, then strings keeping 16 and 31
# characters) and 4 of short-read sizes (1, 3, 7 and 16 bytes), then the file.
reads='\x00\x01\x32\x5f\x00\x02\x06\x0f'
strings='\x32\x32\x32\x00\xff\x00\x3f\x01'
for name in demo_small demo_large "${edge_cases[@]}"; do
  { printf "$reads"; "chr_$name"; } >"$corpus/chrdef_reader_fuzzer/$name"
done
{ printf "$strings"; chr_quoted_commas_crlf; } >"$corpus/chrdef_reader_fuzzer/strings_quoted"
{ printf "$strings"; chr_lone_lf; } >"$corpus/chrdef_reader_fuzzer/strings_lone_lf"

# definer_run_fuzzer: layout (mode, marker, names), extras (leftovers, disk, a fault),
# the disk's room and the fault's delay, then the file.
run() { { printf "$2"; "chr_$3"; } >"$corpus/definer_run_fuzzer/$1"; }
run demo_small_12 '\x02\x00\x00\x00' demo_small
run demo_small_11 '\x01\x03\x00\x00' demo_small
run demo_small_13 '\x03\x00\x00\x00' demo_small
run demo_small_text '\x00\x00\x00\x00' demo_small
run demo_large_12 '\x02\x01\x00\x00' demo_large
run demo_large_13 '\x03\x00\x00\x00' demo_large
# A killed run's temporary file, and a create of this run's own that fails.
run leftover_failed_create '\x02\x36\x45\x00' demo_small
run demo_small_full_disk '\x02\x05\x0c\x00' demo_small
run demo_small_write_fails '\x02\x40\x00\x02' demo_small
run demo_small_rename_fails '\x22\x63\x00\x00' demo_small
run refused_leftovers '\x16\x03\x00\x00' demo_small
run short_marker '\x5e\x00\x00\x00' demo_small
run no_marker '\x1a\x01\x00\x00' sentinel_first
run no_character_file '\x02\x09\x00\x00' sentinel_first
run read_fails '\x42\x20\x00\x00' blank_record
for name in "${edge_cases[@]}"; do
  run "$name" '\x02\x01\x00\x00' "$name"
done

# definer_differential_fuzzer: the display mode, then the file.
differential() { { printf "$2"; "chr_$3"; } >"$corpus/definer_differential_fuzzer/$1"; }
differential demo_small_text '\x00' demo_small
differential demo_small_11 '\x01' demo_small
differential demo_small_12 '\x02' demo_small
differential demo_small_13 '\x03' demo_small
differential demo_large_12 '\x02' demo_large
for name in "${edge_cases[@]}"; do
  differential "$name" '\x02' "$name"
done

# distribution_manifest_fuzzer: stored manifest texts.
man=$corpus/distribution_manifest_fuzzer
cp verifier/distribution_manifest.txt "$man/shipped"
printf ' lesson1.bas ,   2841\n end ,              0\n' >"$man/blank_before_comma"
printf '\t\n  \n lesson1.bas,2841\r\n\t game1.bas\t,\t 9310\r\n end , 0' >"$man/tabs_crlf_no_final_lf"
printf ' a , 99999999999999999999\n b,2147483647\n c,2147483648\n d, -5\n e , 12x34\n' >"$man/sizes"
printf ' no comma here\n ,7\n , \n name with blanks   ,  1\n\n\n end' >"$man/odd_lines"
printf ' qvcon.qv_ ,     6144\n qvdefine ,      12345\n qvverify ,     654321\n end ,              0\n' \
  >"$man/stamped"

# verification_run_fuzzer: a byte for each of the manifest's 33 files, then the marker's
# status before the run, the failing operation, its file and its delay.
kit() { local files=$1 control=$2; printf "$files$control" >"$corpus/verification_run_fuzzer/$3"; }
sound=$(repeat '\x00' 33)
kit "$sound" '?\x00\x00\x00' sound
kit "$(repeat '\x08' 33)" 'V\x00\x00\x00' sound_in_capitals
kit "$(repeat '\x07' 33)" 'n\x00\x00\x00' sound_read_only
kit "$(repeat '\x00' 25)\x05$(repeat '\x00' 7)" 'V\x00\x00\x00' marker_absent
kit "$(repeat '\x00' 26)\x04$(repeat '\x00' 6)" 'V\x00\x00\x00' qvdefine_too_long
kit "$(repeat '\x00' 3)\x06\x05$(repeat '\x00' 28)" 'V\x00\x00\x00' odd_and_absent
kit "$sound" 'V\x02\x05\x00' length_fails
kit "$sound" 'V\x08\x20\x01' attrib_fails
kit "$sound" 'V\x05\x19\x00' marker_write_fails

# Inputs the fuzzers once found faults with, kept as seeds: a 62 in a file whose only CRs
# stand inside quotes (the LF line ends note), read by the reader alone and against the
# reference.
printf '222\x02\x00\x00\x00\x00\x00\x00\x00 0 ,2 \x22F\x0a\x22,,,\x22\x0d\x0a\x22,,,\x22\x0d\x0a\x22,,,\x22\x0d\x0a\x22,,,\x22\x0d\x1a\x22,,,\x22\x0d\x0a99\x0d\x22FFFFFFFFFFFFFFFF\x22\x0d\x0a\x0a' >"$corpus/chrdef_reader_fuzzer/found_lf_note"
printf '\x021 , 0 ,2 \x22F,F\x0d\x04\x0aF\x22    , 7\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x7f\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x96\xff\xff\xff\xff\xff\xff\xff\xff\xff&H80\x22,,,\x22\x0d\x0a\x22,,,\x22\x0d\x0a99\x0d\x0a' >"$corpus/definer_differential_fuzzer/found_cr_in_quotes"
