#pragma once

// A doctor's Treatment compared with what a test expects of it.

#include "chart/Treatment.h"
#include "support/ExpectedTreatment.h"

#include <gtest/gtest.h>

#include <vector>

namespace auscult::test {

// The patches of TREATMENT in list order.
inline std::vector<Patch> patchesOf(const Treatment& treatment)
{
  std::vector<Patch> patches;
  for (const auto& patch : treatment.dataTreatments())
    patches.push_back({patch->position(), patch->data()});
  return patches;
}

inline void expectTreatment(const Treatment& treatment, const ExpectedTreatment& expected)
{
  EXPECT_EQ(treatment.name().key, nameKeyOf(expected));
  EXPECT_EQ(treatment.description().key, expected.descriptionKey);
  EXPECT_EQ(treatment.prognosis(), expected.prognosis);
  EXPECT_EQ(treatment.fileLength(), expected.fileLength);
  EXPECT_EQ(treatment.rewrite(), expected.rewrite);
  EXPECT_EQ(patchesOf(treatment), expected.patches);
}

}  // namespace auscult::test
