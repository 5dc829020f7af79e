// The registry holds one type per name: a second registration of a name is
// refused loudly rather than quietly dropped (its fields would never apply).

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/ComponentRegistry.h"

namespace {

struct Twice : engine::Component {
    int a = 0;
    int b = 0;
};

TEST(ComponentRegistry, ASecondRegistrationOfANameIsRefusedAndTheFirstStands) {
    engine::ComponentRegistry registry;
    registry.Add<Twice>("RegistryTwice").Field("a", &Twice::a).Order(5);
    try {
        registry.Add<Twice>("RegistryTwice").Field("b", &Twice::b);
        FAIL() << "the second registration was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"RegistryTwice\" is registered twice"), std::string::npos) << e.what();
    }
    const engine::ComponentType* type = registry.Find("RegistryTwice");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->FindField("a"), nullptr);
    EXPECT_EQ(type->FindField("b"), nullptr);
    EXPECT_EQ(type->executionOrder, 5);
}

}  // namespace
