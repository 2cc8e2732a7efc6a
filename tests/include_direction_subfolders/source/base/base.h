#pragma once

#include "top/lower/lower.h"
