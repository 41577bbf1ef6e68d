#ifndef QV_SPRITES_SAME_FILE_H_
#define QV_SPRITES_SAME_FILE_H_

#include <string>

namespace qv::sprites {

// Whether the UTF-8 paths `a` and `b` name one existing file (by another name, a link, or
// another case where the system ignores case). False when either is absent.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace qv::sprites

#endif  // QV_SPRITES_SAME_FILE_H_
