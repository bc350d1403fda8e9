#pragma once

#include "lapdata/Errors.h"

namespace kestrion {

// A command refused by one of the system's own rules (a track that the track table does not list),
// not a failure of a file or of the arithmetic. The command ends with the text shown to the user;
// the command-line program exits with 2 for it.
class Refusal : public Error {
public:
    using Error::Error;
};

}  // namespace kestrion
