#pragma once

#include "top/upper/upper.h"
#include "top/shared/shared.h"
#include "base/base.h"
