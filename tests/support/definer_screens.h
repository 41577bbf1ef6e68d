#ifndef QV_TESTS_SUPPORT_DEFINER_SCREENS_H_
#define QV_TESTS_SUPPORT_DEFINER_SCREENS_H_

#include <string>
#include <vector>

namespace qv::testing {

// The definer's error screen, rows 1 to 11, trailing blanks dropped, as a test reads it.
inline const std::vector<std::string> kDefinerErrorScreen = {
    "ERROR: File 'QVCON.QV_' can not be read",
    " Either",
    " a) You did not start QBasic with",
    "    the DOS Prompt pointing to your",
    "    Quorva working directory",
    "    containing QVCON.QV_",
    "      e.g. 'C:\\quorvad> qbasic '",
    "or",
    " b) file 'QVCON.QV_' has been",
    "    deleted (in which case",
    "    you must restore it)",
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_DEFINER_SCREENS_H_
