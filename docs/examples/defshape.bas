REM DEFSHAPE.BAS: how a game engine has qvdefine build its character shapes.
REM
REM It writes the character definition file qvchrdef.tmp (two shapes in the
REM small cell), starts qvdefine in the kit's directory, reads the sprite
REM definition file qvsprdef.tmp back with INPUT #, printing every value, and
REM PUTs the shapes. Run it from QBasic or QB64 in the directory of a verified
REM kit; in QB64 change the SHELL line as the guide's table says.

REM The blocks are made for the screen the engine is in, and PUT there.
SCREEN 12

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

REM Start qvdefine. The old sprite file goes first (made if it is missing, so
REM that KILL finds one): after the run there is one only if the run succeeded.
REM qvdefine draws in the mode it is told, which must be the SCREEN's.
OPEN "qvsprdef.tmp" FOR APPEND AS #2
CLOSE #2
KILL "qvsprdef.tmp"
ENVIRON "QV_SCREEN_MODE=12"
SHELL "QVDEFINE"

REM No sprite file: qvdefine failed. Where the start line sends its standard
REM error to qvdefine.err, that holds the one line that says why; it is empty
REM when the kit is not verified.
OPEN "qvsprdef.tmp" FOR APPEND AS #2
IF LOF(2) = 0 THEN
  CLOSE #2
  KILL "qvsprdef.tmp"
  PRINT "qvdefine could not build the shapes."
  OPEN "qvdefine.err" FOR APPEND AS #3
  IF LOF(3) > 0 THEN
    CLOSE #3
    OPEN "qvdefine.err" FOR INPUT AS #3
    LINE INPUT #3, CAUSE$
    PRINT CAUSE$
  END IF
  CLOSE #3
  END
END IF
CLOSE #2

REM qvsprdef.tmp: for each shape its character number and the 169 values of
REM its image block buffer, 13 to a line; then the terminator 99. The values go
REM into a LONG array, 169 for each shape, so that its bytes are the blocks.
DIM BLOCK&(169 * 20 - 1)
OPEN "qvsprdef.tmp" FOR INPUT AS #2
PRINT "Read back from qvsprdef.tmp:"
SHAPES = 0
INPUT #2, CHARNUM!
WHILE CHARNUM! <> 99
  PRINT "character"; CHARNUM!
  FOR K = 0 TO 168
    INPUT #2, BLOCK&(169 * SHAPES + K)
    PRINT BLOCK&(169 * SHAPES + K)
  NEXT K
  SHAPES = SHAPES + 1
  INPUT #2, CHARNUM!
WEND
CLOSE #2
PRINT "end of file"

REM Each shape, side by side at the top of the screen.
FOR S = 0 TO SHAPES - 1
  PUT (40 * S + 8, 8), BLOCK&(169 * S), PSET
NEXT S
END
