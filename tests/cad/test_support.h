#pragma once
// Helpers shared by the drawing database tests.

#include <gtest/gtest.h>

#include "cad/error.h"

// Expects the statement to raise cad::Error with the given code.
#define EXPECT_CAD_ERROR(statement, expectedCode)                      \
  do {                                                                 \
    try {                                                              \
      statement;                                                       \
      ADD_FAILURE() << "no error raised by " #statement;               \
    } catch (const duvra::cad::Error& error) {                         \
      EXPECT_EQ(error.Code(), static_cast<std::int32_t>(expectedCode)) \
          << #statement << ": " << error.Description();                \
    }                                                                  \
  } while (false)
