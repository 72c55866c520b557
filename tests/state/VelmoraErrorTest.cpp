/*
 * Checks VelmoraError's user-facing descriptions and its defaultText forms, and that what() agrees
 * with the description. It also checks how describe, describeError and defaultTextOfError turn an
 * arbitrary exception_ptr into text, including exceptions that are not VelmoraError.
 */
#include "async/Cancellation.h"
#include "state/VelmoraError.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(VelmoraError, MessagesAndDefaultForms)
{
    struct Case {
        VelmoraError error;
        const char *description;
        const char *defaultText;
    };
    // defaultText is the case name; for engine it is the message in quotes, with quotes,
    // backslashes and newlines escaped. Traced: say "hi" plus a backslash and a newline becomes
    // engine("say \"hi\"\\\n"). The description passes the message through unchanged, empty or
    // not.
    const Case cases[] = {
        {VelmoraError::accessibility(), "Разреши Velmora доступ: включи специальные возможности в настройках системы.",
         "accessibility"},
        {VelmoraError::noSelection(), "Сначала выдели слово или предложение в другом приложении.", "noSelection"},
        {VelmoraError::secureField(), "Это поле пароля. Выбери обычный текст.", "secureField"},
        {VelmoraError::tooLong(), "Выдели фрагмент до 10 000 символов.", "tooLong"},
        {VelmoraError::invalidResponse(), "Не удалось прочитать ответ переводчика. Попробуй ещё раз.", "invalidResponse"},
        {VelmoraError::examplesUnavailable(), "Не удалось подобрать примеры. Попробуй ещё раз.", "examplesUnavailable"},
        {VelmoraError::meaningUnavailable(), "Не удалось подготовить пояснение. Попробуй ещё раз.", "meaningUnavailable"},
        {VelmoraError::proofreadingUnavailable(),
         "Не удалось безопасно подготовить исправление. Попробуй проверить фрагмент покороче.",
         "proofreadingUnavailable"},
        {VelmoraError::changedSelection(), "Выделение изменилось. Перевод готов — его можно скопировать.",
         "changedSelection"},
        {VelmoraError::notEditable(), "В этом месте текст нельзя заменить. Перевод можно скопировать.", "notEditable"},
        {VelmoraError::engine(QStringLiteral("Модель не загружена.")), "Модель не загружена.",
         "engine(\"Модель не загружена.\")"},
        {VelmoraError::engine(QString()), "", "engine(\"\")"},
        {VelmoraError::engine(QStringLiteral("say \"hi\"\\\n")), "say \"hi\"\\\n", "engine(\"say \\\"hi\\\"\\\\\\n\")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultText);
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.description));
        EXPECT_EQ(c.error.defaultText(), QString::fromUtf8(c.defaultText));
        // what() returns the description's UTF-8 bytes, so it compares equal to the raw literal.
        EXPECT_STREQ(c.error.what(), c.description);
    }
}

TEST(VelmoraError, TextsUseTheExactCharacters)
{
    EXPECT_TRUE(VelmoraError::tooLong().description().contains(QStringLiteral("10 000")));
    // changedSelection must contain an em dash (U+2014), not a hyphen.
    EXPECT_TRUE(VelmoraError::changedSelection().description().contains(QChar(0x2014)));
    EXPECT_EQ(VelmoraError::accessibility().description().count(QStringLiteral("Velmora")), 1);
}

TEST(VelmoraError, SectionMessage)
{
    // describe takes a fallback error. A VelmoraError gives its own description and engine gives
    // its raw message. Any other exception, CancellationError included, yields the fallback's
    // description.
    auto of = [](auto error) {
        return VelmoraError::describe(std::make_exception_ptr(error), VelmoraError::examplesUnavailable());
    };
    EXPECT_EQ(of(VelmoraError::meaningUnavailable()), VelmoraError::meaningUnavailable().description());
    EXPECT_EQ(of(VelmoraError::engine(QStringLiteral("x"))), QStringLiteral("x"));
    // The expected text is written out rather than taken from the fallback, so this line pins the
    // literal message.
    EXPECT_EQ(of(std::runtime_error("disk")), QStringLiteral("Не удалось подобрать примеры. Попробуй ещё раз."));
    EXPECT_EQ(of(CancellationError()), VelmoraError::examplesUnavailable().description());
}

TEST(VelmoraError, GenericConversions)
{
    const auto engine = std::make_exception_ptr(VelmoraError::engine(QStringLiteral("m")));
    EXPECT_EQ(describeError(engine), QStringLiteral("m"));
    EXPECT_EQ(defaultTextOfError(engine), QStringLiteral("engine(\"m\")"));
    // Unlike describe, the free functions use what() for a foreign exception, so both return
    // "boom".
    const auto other = std::make_exception_ptr(std::runtime_error("boom"));
    EXPECT_EQ(describeError(other), QStringLiteral("boom"));
    EXPECT_EQ(defaultTextOfError(other), QStringLiteral("boom"));
}
