#include "support/fixed_text.h"
