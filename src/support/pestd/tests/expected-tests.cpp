#include "pestd/expected.h"
#include "pestd/optional.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

enum class Failure { Broken };

TEST(Expected, HoldsExactlyOneSide)
{
    const pestd::expected<int, std::string> value = 4;
    ASSERT_TRUE(value);
    EXPECT_FALSE(value.has_error());
    EXPECT_EQ(value.unwrap_as(), 4);

    const pestd::expected<int, std::string> error = std::string("no");
    ASSERT_FALSE(error);
    EXPECT_EQ(error.unwrap_error_as(), "no");

    // With one type on both sides only the explicit wrapper makes an error.
    const pestd::expected<std::string, std::string> same = pestd::make_unexpected(std::string("e"));
    EXPECT_TRUE(same.has_error());
    const pestd::expected<std::string, std::string> sameValue = std::string("v");
    EXPECT_TRUE(sameValue.has_value());
}

TEST(Expected, VoidValueType)
{
    const pestd::expected<void, Failure> ok;
    EXPECT_TRUE(ok.has_value());
    EXPECT_FALSE(ok.has_error());
    ok.unwrap_as();

    const pestd::expected<void, Failure> failed = Failure::Broken;
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.unwrap_error_as(), Failure::Broken);
}

TEST(Expected, MoveOnlyValues)
{
    pestd::expected<std::unique_ptr<int>, Failure> owner = std::make_unique<int>(9);
    std::unique_ptr<int> taken = std::move(owner).unwrap_as();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 9);

    const pestd::expected<std::string, Failure> text = std::string("abc");
    EXPECT_EQ(text->size(), 3u);
}

TEST(ExpectedDeathTest, WrongSideIsFatal)
{
    const pestd::expected<int, Failure> error = Failure::Broken;
    const pestd::expected<int, Failure> value = 1;
    const pestd::expected<std::string, Failure> textError = Failure::Broken;
    const pestd::expected<void, Failure> voidValue;
    EXPECT_DEATH(error.unwrap_as(), "^Expected to be true \\(unwrap_as .*pestd/expected\\.h:[0-9]+:0\\)\n$");
    EXPECT_DEATH(value.unwrap_error_as(),
                 "^Expected to be true \\(unwrap_error_as .*pestd/expected\\.h:[0-9]+:0\\)\n$");
    EXPECT_DEATH(voidValue.unwrap_error_as(),
                 "^Expected to be true \\(unwrap_error_as .*pestd/expected\\.h:[0-9]+:0\\)\n$");
    EXPECT_DEATH((void)textError->size(),
                 "^Expected to be true \\(operator -> .*pestd/expected\\.h:[0-9]+:0\\)\n$");
}

TEST(OptionalDeathTest, ValueOfEmptyIsFatal)
{
    pestd::optional<int> present = 3;
    EXPECT_EQ(present.value(), 3);
    const pestd::optional<int> absent;
    EXPECT_DEATH((void)absent.value(), "^Expected to be true \\(value .*pestd/optional\\.h:[0-9]+:0\\)\n$");
}

} // namespace
