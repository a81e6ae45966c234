// The error of a text or value that does not convert.
#pragma once

#include "platform/rtl/Classes.h"

namespace vcl {

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vcl
