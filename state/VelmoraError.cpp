/*
 * Gives each error kind a name for debug text and a fixed user message; only engine errors take
 * their text from the stored message. The helpers turn any captured exception into user text or
 * debug text, handling VelmoraError by kind and other exceptions by what().
 */
#include "VelmoraError.h"

namespace {

// Each kind's enumerator spelled as text, used by defaultText.
const char *caseName(VelmoraError::Kind kind)
{
    switch (kind) {
    case VelmoraError::Kind::engine: return "engine";
    case VelmoraError::Kind::accessibility: return "accessibility";
    case VelmoraError::Kind::noSelection: return "noSelection";
    case VelmoraError::Kind::secureField: return "secureField";
    case VelmoraError::Kind::tooLong: return "tooLong";
    case VelmoraError::Kind::invalidResponse: return "invalidResponse";
    case VelmoraError::Kind::examplesUnavailable: return "examplesUnavailable";
    case VelmoraError::Kind::meaningUnavailable: return "meaningUnavailable";
    case VelmoraError::Kind::proofreadingUnavailable: return "proofreadingUnavailable";
    case VelmoraError::Kind::changedSelection: return "changedSelection";
    case VelmoraError::Kind::notEditable: return "notEditable";
    }
    // Reached only for a value outside the listed kinds.
    return "";
}

const char *fixedMessage(VelmoraError::Kind kind)
{
    switch (kind) {
    // Empty because description returns the stored message for engine errors instead.
    case VelmoraError::Kind::engine: return "";
    case VelmoraError::Kind::accessibility:
        return "Разреши Velmora доступ: включи специальные возможности в настройках системы.";
    case VelmoraError::Kind::noSelection: return "Сначала выдели слово или предложение в другом приложении.";
    case VelmoraError::Kind::secureField: return "Это поле пароля. Выбери обычный текст.";
    case VelmoraError::Kind::tooLong: return "Выдели фрагмент до 10 000 символов.";
    case VelmoraError::Kind::invalidResponse: return "Не удалось прочитать ответ переводчика. Попробуй ещё раз.";
    case VelmoraError::Kind::examplesUnavailable: return "Не удалось подобрать примеры. Попробуй ещё раз.";
    case VelmoraError::Kind::meaningUnavailable: return "Не удалось подготовить пояснение. Попробуй ещё раз.";
    case VelmoraError::Kind::proofreadingUnavailable:
        return "Не удалось безопасно подготовить исправление. Попробуй проверить фрагмент покороче.";
    case VelmoraError::Kind::changedSelection: return "Выделение изменилось. Перевод готов — его можно скопировать.";
    case VelmoraError::Kind::notEditable: return "В этом месте текст нельзя заменить. Перевод можно скопировать.";
    }
    return "";
}

// A string literal as a debug print shows it: quotes, backslashes and
// control characters escaped.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        // A NUL character is written as \0 so it shows in the output.
        case 0: out += QStringLiteral("\\0"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

// The message matters only for engine; other kinds keep it but show their fixed text. m_utf8 holds
// the description as UTF-8 bytes, computed once here.
VelmoraError::VelmoraError(Kind kind, const QString &message)
    : m_kind(kind), m_message(message), m_utf8(description().toStdString())
{
}

QString VelmoraError::description() const
{
    return m_kind == Kind::engine ? m_message : QString::fromUtf8(fixedMessage(m_kind));
}

QString VelmoraError::defaultText() const
{
    const QString name = QString::fromLatin1(caseName(m_kind));
    // An engine error with message x"y gives engine("x\"y"), while noSelection gives just
    // noSelection.
    return m_kind == Kind::engine ? name + QLatin1Char('(') + quoted(m_message) + QLatin1Char(')') : name;
}

// error must hold an exception, since rethrowing an empty pointer is undefined. Any exception that
// is not a VelmoraError, standard or not, yields the description of otherwise.
QString VelmoraError::describe(const std::exception_ptr &error, const VelmoraError &otherwise)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoraError &velmoraError) {
        return velmoraError.description();
    } catch (...) {
        return otherwise.description();
    }
}

namespace {

// A VelmoraError as `form` renders it; any other error by its own text.
QString textOfError(const std::exception_ptr &error, QString (VelmoraError::*form)() const)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoraError &velmoraError) {
        return (velmoraError.*form)();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// User text: the fixed message, or the stored message for engine errors.
QString describeError(const std::exception_ptr &error) { return textOfError(error, &VelmoraError::description); }

// Debug text: the kind name, with the quoted message for engine errors.
QString defaultTextOfError(const std::exception_ptr &error) { return textOfError(error, &VelmoraError::defaultText); }
