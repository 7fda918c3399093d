#pragma once
// Everything of the support module in one include.

#include "support/encoding.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"
