#pragma once

#include "top/lower/lower.h"
#include "base/base.h"
