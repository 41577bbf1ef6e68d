10 REM ENGINE_PCBASIC.BAS: a game engine in GW-BASIC style, as PC-BASIC runs it.
20 REM It writes qvchrdef.tmp twice (small cell, then large cell), has qvdefine
30 REM build the image blocks, reads every value back into 16-bit words, PUTs each
40 REM block and compares its pixels, read with POINT, with the shape it wrote.
50 REM Run it in a verified kit: sh run_with_pcbasic.sh KIT_DIR [PROGRAM] [MODE].
60 REM PC-BASIC has no 640 x 480 screen: SCREEN 9 PUTs the blocks of mode 12 and
70 REM SCREEN 2 those of mode 11 pixel for pixel. ENGINE_MODE chooses: 12 or 11.
80 DEFINT I-N
90 M$ = ENVIRON$("ENGINE_MODE"): IF M$ = "" THEN M$ = "12"
100 IF M$ = "12" THEN SCREEN 9 ELSE IF M$ = "11" THEN SCREEN 2 ELSE PRINT "ENGINE_MODE must be 12 or 11": SYSTEM
110 REM qvdefine draws in the mode it is told, which must be that of the screen.
120 ENVIRON "QV_SCREEN_MODE=" + M$
130 EOL$ = CHR$(13) + CHR$(10): Q$ = CHR$(34)
140 DIM R$(10, 30), N$(10), XN!(10), E(10), B%(337)
150 BAD = 0
160 ON ERROR GOTO 2000
200 REM One run of qvdefine for each cell: the small one, then the large one.
210 FOR C = 1 TO 2
220 W = 16: H = 12: IF C = 2 THEN W = 32: H = 30
230 READ CELL$, NS
240 REM PC-BASIC gives a file it creates an upper-case name, which qvdefine does
250 REM not find where names are case-sensitive: the lower-case one is made first.
260 SHELL ": >>qvchrdef.tmp"
270 OPEN "qvchrdef.tmp" FOR OUTPUT AS #1
280 REM The size code and the background colour, as the DATA lines write them.
290 READ S$: PRINT #1, S$; EOL$;: READ S$: PRINT #1, S$; EOL$;
300 FOR S = 1 TO NS
310 READ N$(S), XN!(S): PRINT #1, N$(S); EOL$;: E(S) = 0
320 FOR Y = 1 TO H
330 READ R$(S, Y): PRINT #1, Q$; R$(S, Y); Q$; EOL$;
340 IF R$(S, Y) <> "" THEN E(S) = -1
350 NEXT Y
360 NEXT S
370 PRINT #1, "99"; EOL$;: CLOSE #1
400 REM Remove the old sprite file: after the run there is one only if it worked.
410 KILL "qvsprdef.tmp"
420 REM The input from /dev/null: a failure's key wait then ends at once.
430 SHELL "./qvdefine </dev/null 2>qvdefine.err"
440 OPEN "qvsprdef.tmp" FOR INPUT AS #2
450 REM Each shape record: its character number and 169 values of 32 bits, each
460 REM read into a double and split into the two 16-bit words PUT takes.
470 K = 0: S = 0
480 INPUT #2, CN!
490 IF CN! = 99 THEN 700
500 S = S + 1: IF S <= NS THEN IF NOT E(S) THEN 500
510 IF S > NS THEN PRINT "more shapes than were written": SYSTEM
520 IF CN! <> XN!(S) THEN PRINT "character"; CN!; "read back where "; N$(S); " was written": BAD = BAD + 1
530 FOR I = 0 TO 168
540 INPUT #2, V#
550 HW# = INT(V# / 65536#): LW# = V# - HW# * 65536#
560 IF LW# > 32767 THEN LW# = LW# - 65536#
570 B%(2 * I) = LW#: B%(2 * I + 1) = HW#
580 NEXT I
590 X0 = 8 + K * 38: Y0 = 8 + (C - 1) * 40
600 PUT (X0, Y0), B%, PSET
610 REM The margin row and column are colour 0; in mode 11 any colour but 0 is 1.
620 FOR Y = 0 TO H: FOR X = 0 TO W
630 P = 0: D$ = "": IF X > 0 AND Y > 0 THEN D$ = MID$(R$(S, Y), X, 1)
635 IF D$ <> "" THEN P = INSTR("123456789ABCDEF", D$): IF P = 0 THEN P = INSTR("abcdef", D$): IF P > 0 THEN P = P + 9
640 IF M$ = "11" AND P > 0 THEN P = 1
650 IF POINT(X0 + X, Y0 + Y) <> P THEN BAD = BAD + 1
660 NEXT X, Y
670 K = K + 1
680 GOTO 480
700 CLOSE #2
710 PRINT CELL$; " cell:"; K; "shapes read back, terminator"; CN!
720 NEXT C
730 PRINT "differing pixels:"; BAD
740 SYSTEM
1000 REM The shapes: for each cell its name, the number of records, the size code
1010 REM and the background colour; then each record's character number, as it is
1015 REM written and as the number qvdefine reads in it, and its rows.
1020 REM The rows hold colour digits (upper and lower case) and blanks only, as the
1030 REM comparison above reads them; some are short, one is longer than the cell.
1100 DATA small, 8, 1, 0
1110 DATA 1, 1, "0123456789ABCDEF", "FEDCBA9876543210", "abcdef", "  1 2 3  4", "F", "", "FFFFFFFFFFFFFFFF"
1120 DATA " 8 8 8 8 8 8 8 8", "0F0F0F0F0F0F0F0F0F0F0F", "7", "   C", "EEEEEEEEEEEEEEEE"
1130 DATA 12.5, 12.5, "       FF", "      F99F", "     F9999F", "    F999999F", "   F99999999F"
1140 DATA "  FFFFFFFFFFFF", "     CC  CC", "    CC    CC", "", "", "", ""
1150 DATA &H1E, 30, "A", " A", "  A", "   A", "    A", "     A", "      A", "       A", "        A"
1160 DATA "         A", "          A", "           A"
1170 DATA 4, 4, "", "", "", "", "", "", "", "", "", "", "", ""
1180 DATA -3, -3, "                ", "", "", "", "", "", "", "", "", "", "", "               1"
1190 DATA 1E1, 10, "2", "33", "444", "5555", "66666", "777777", "8888888", "99999999"
1200 DATA "aaaaaaaaa", "bbbbbbbbbb", "ccccccccccc", "dddddddddddd"
1210 DATA .5, .5, "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000"
1220 DATA "0000000000000000", "0000000000000000", "", "", "", "", "", ""
1230 DATA &O17, 15, "1 1 1 1 1 1 1 1", " 2 2 2 2 2 2 2 2", "3 3 3 3 3 3 3 3", " 4 4 4 4 4 4 4 4"
1240 DATA "5 5 5 5 5 5 5 5", " 6 6 6 6 6 6 6 6", "7 7 7 7 7 7 7 7", " 8 8 8 8 8 8 8 8"
1250 DATA "9 9 9 9 9 9 9 9", " a a a a a a a a", "B B B B B B B B", " f f f f f f f f"
1300 DATA large, 3, 2, 787458
1310 DATA 20, 20, "0123456789ABCDEF0123456789ABCDEF", "FEDCBA9876543210FEDCBA9876543210"
1320 DATA "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "1", "", "                               F"
1330 DATA "abcdefABCDEF", "  7  7  7", "", "", "", "", "", "", "", "", "", "", "", ""
1340 DATA "", "", "", "", "", "", "C", "CC", "CCC", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"
1350 DATA 1.5E1, 15, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "9"
1355 DATA "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""
1360 DATA 21, 21, "E", "EE", "EEE", "EEEE", "EEEEE", "EEEEEE", "EEEEEEE", "EEEEEEEE", "EEEEEEEEE", "EEEEEEEEEE"
1370 DATA "EEEEEEEEEEE", "EEEEEEEEEEEE", "EEEEEEEEEEEEE", "EEEEEEEEEEEEEE", "EEEEEEEEEEEEEEE"
1380 DATA "EEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEE"
1390 DATA "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEEE"
1400 DATA "EEEEEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEEEEEE"
1410 DATA "EEEEEEEEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEEEEEEEEE"
1420 DATA "EEEEEEEEEEEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"
2000 REM Errors: no old sprite file to remove (53, File not found) is as it should
2010 REM be; no new one means qvdefine failed, and qvdefine.err says why in a line.
2020 IF ERL = 410 AND ERR = 53 THEN RESUME 430
2030 IF ERL = 440 AND ERR = 53 THEN 2100
2040 IF ERR = 62 THEN PRINT CELL$; " cell: the sprite file ends before its terminator line": SYSTEM
2050 PRINT "error"; ERR; "in line"; ERL: SYSTEM
2100 CLOSE: PRINT "qvdefine failed: no sprite file"
2110 OPEN "qvdefine.err" FOR INPUT AS #3
2120 IF NOT EOF(3) THEN LINE INPUT #3, E$: PRINT E$ ELSE PRINT "(no cause given: the kit is not verified)"
2130 SYSTEM
