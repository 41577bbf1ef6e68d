REM DEFSHAPE.BAS: how a game engine has qvdefine build its character shapes.
REM
REM It writes the character definition file qvchrdef.tmp (two shapes in the
REM small cell), starts qvdefine in the kit's directory, and reads the sprite
REM definition file qvsprdef.tmp back with INPUT #, printing every value.
REM Run it in the directory of a verified kit.

REM Every line ends in CR LF, as qvdefine reads it, whatever the interpreter's
REM own line end; row strings go in double quotes, so that blanks stay.
EOL$ = CHR$(13) + CHR$(10)
Q$ = CHR$(34)

OPEN "qvchrdef.tmp" FOR OUTPUT AS #1
REM The size code (anything but 2: the small cell, 16 x 12 pixels), then the
REM background colour: red 2 + 256 * green 4 + 65536 * blue 12.
PRINT #1, "1"; EOL$;
PRINT #1, "787458"; EOL$;
REM Each shape: its character number, then one row string per pixel row.
FOR S = 1 TO 2
  READ CHARNUM$
  PRINT #1, CHARNUM$; EOL$;
  FOR R = 1 TO 12
    READ ROW$
    PRINT #1, Q$; ROW$; Q$; EOL$;
  NEXT R
NEXT S
REM The end sentinel.
PRINT #1, "99"; EOL$;
CLOSE #1

REM The shapes: a character number, then 12 rows of 16 colour digits, 0-9 and
REM A-F; a blank is colour 0.
DATA "1"
DATA "       FF       "
DATA "      F99F      "
DATA "     F9999F     "
DATA "    F999999F    "
DATA "   F99999999F   "
DATA "  FFFFFFFFFFFF  "
DATA "     CC  CC     "
DATA "    CC    CC    "
DATA "                "
DATA "                "
DATA "                "
DATA "                "
DATA "12.5"
DATA "  A          A  "
DATA "   A        A   "
DATA "  AAAAAAAAAAAA  "
DATA " AA  AAAAAA  AA "
DATA "AAAAAAAAAAAAAAAA"
DATA "A AAAAAAAAAAAA A"
DATA "A A          A A"
DATA "   AA      AA   "
DATA "                "
DATA "                "
DATA "                "
DATA "                "

SHELL "QVDEFINE"

REM qvsprdef.tmp: for each shape its character number and the 169 values of
REM its image block buffer, 13 to a line; then the terminator 99. An engine
REM that PUTs the blocks reads them into a LONG array, BLOCK&(168).
DIM BLOCK#(168)
OPEN "qvsprdef.tmp" FOR INPUT AS #2
PRINT "Read back from qvsprdef.tmp:"
INPUT #2, CHARNUM!
WHILE CHARNUM! <> 99
  PRINT "character"; CHARNUM!
  FOR K = 0 TO 168
    INPUT #2, BLOCK#(K)
    PRINT BLOCK#(K)
  NEXT K
  INPUT #2, CHARNUM!
WEND
CLOSE #2
PRINT "end of file"
END
