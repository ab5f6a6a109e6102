// Numbers, dates and times in the current language's locale.

import { currentLocaleTag } from "./catalog";

export function formatNumber(value: number): string {
  return new Intl.NumberFormat(currentLocaleTag()).format(value);
}

/** A value with exactly `digits` decimals and the language's decimal sign ("8.5", in Dutch "8,5"). */
export function formatDecimal(value: number, digits: number): string {
  return new Intl.NumberFormat(currentLocaleTag(), {
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(value);
}

/** Medium date and short time of a Unix time in milliseconds. */
export function formatDateTime(unixMilliseconds: number): string {
  return new Intl.DateTimeFormat(currentLocaleTag(), { dateStyle: "medium", timeStyle: "short" }).format(
    new Date(unixMilliseconds),
  );
}

export function formatLongDate(date: Date): string {
  return new Intl.DateTimeFormat(currentLocaleTag(), { dateStyle: "long" }).format(date);
}

/** Two-digit hour and minute. */
export function formatClockTime(date: Date): string {
  return new Intl.DateTimeFormat(currentLocaleTag(), { hour: "2-digit", minute: "2-digit" }).format(date);
}
