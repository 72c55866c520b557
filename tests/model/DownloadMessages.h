/*
 * The exact texts a user sees for each kind of failed download, shared as inline constants so
 * every test compares word for word with the same string.
 */
#pragma once

#include <QString>

// The user messages of failed downloads, word for word.
namespace DownloadMessages {

// Expected when the received bytes fail verification, have a wrong length or never end, or when a
// file has no hash to check.
inline const QString integrity = QStringLiteral("Файл загрузился не полностью или повреждён. Нажми «Повторить загрузку», чтобы скачать его заново.");
inline const QString server = QStringLiteral("Сервер загрузки не ответил нужным файлом. Попробуй ещё раз немного позже.");
inline const QString offline = QStringLiteral("Нет подключения к интернету. Подключись и нажми «Повторить загрузку».");
inline const QString stalled = QStringLiteral("Загрузка прервалась: сервер перестал передавать данные. Проверь соединение и повтори.");
inline const QString saving = QStringLiteral("Не удалось сохранить файлы переводчика. Проверь свободное место на диске и повтори.");
inline const QString connect = QStringLiteral("Не удалось подключиться к серверу загрузки. Проверь соединение и повтори.");
inline const QString diskFull = QStringLiteral("Для модели не хватает места на диске. Освободи место и нажми «Повторить загрузку».");
// Close in wording to saving but a different string; a test expecting one does not match the
// other.
inline const QString other = QStringLiteral("Не удалось сохранить файлы переводчика. Проверь свободное место и повтори загрузку.");

} // namespace DownloadMessages
