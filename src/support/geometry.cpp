#include "support/geometry.h"
