// A date field that reads and shows dd/mm/aaaa whatever the system's language, takes typed digits, and
// offers a Spanish calendar bounded by the days allowed.
import type { Ref } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { clampDay, monthGrid, readDay, showDay } from './dateField';
import { StrokeIcon } from './StrokeIcon';

export interface DateFieldProps {
  /** Accessible name of the text field. */
  label: string;
  /** The day shown, "yyyy-mm-dd"; empty for none. */
  value: string;
  /** First and last days of the calendar, "yyyy-mm-dd" (empty for no bound); asked for only when needed. */
  span?: () => DaySpan;
  /** Typed days outside the bounds become the nearest bound (else they are taken as typed). */
  clampTyped?: boolean;
  /** A day chosen (Enter, leaving a changed field, the calendar); '' when emptied. */
  onChange: (day: string) => void;
  /** Escape in the field (and the calendar closed). */
  onEscape?: () => void;
  autoFocus?: boolean;
  inputRef?: Ref<HTMLInputElement>;
}

/** A chat's first and last local days, "yyyy-mm-dd"; empty when it has none. */
export interface DaySpan {
  readonly first: string;
  readonly last: string;
}

const NO_SPAN = (): DaySpan => ({ first: '', last: '' });

const MONTHS = [
  'enero',
  'febrero',
  'marzo',
  'abril',
  'mayo',
  'junio',
  'julio',
  'agosto',
  'septiembre',
  'octubre',
  'noviembre',
  'diciembre',
];
const WEEKDAYS = ['lu', 'ma', 'mi', 'ju', 'vi', 'sá', 'do'];

export function DateField(props: DateFieldProps) {
  const { label, value, span = NO_SPAN, clampTyped = false, onChange, onEscape, autoFocus, inputRef } = props;
  const [text, setText] = useState(showDay(value));
  const [invalid, setInvalid] = useState(false);
  const [open, setOpen] = useState(false);
  const field = useRef<HTMLInputElement | null>(null);
  // A new value from outside replaces the text; on mount the text already shows it (and may be typed into
  // before a deferred effect would run).
  const shownValue = useRef(value);
  useEffect(() => {
    if (value === shownValue.current) return;
    shownValue.current = value;
    setText(showDay(value));
    setInvalid(false);
  }, [value]);
  useEffect(() => {
    if (autoFocus) field.current?.focus();
  }, []);

  const commit = (always: boolean) => {
    // What the field holds now: a key can come before the redraw for the last input.
    const text = field.current?.value ?? '';
    if (text.trim() === '') {
      setInvalid(false);
      if (value !== '') onChange('');
      return;
    }
    const read = readDay(text);
    if (read === '') {
      setInvalid(true);
      return;
    }
    const day = clampTyped ? clampDay(read, span().first, span().last) : read;
    setInvalid(false);
    setText(showDay(day));
    if (always || day !== value) onChange(day);
  };
  const choose = (day: string) => {
    setOpen(false);
    setText(showDay(day));
    setInvalid(false);
    onChange(day);
    field.current?.focus();
  };

  return (
    <span class="date-field">
      <input
        ref={(element) => {
          field.current = element;
          if (typeof inputRef === 'function') inputRef(element);
          else if (inputRef) inputRef.current = element;
        }}
        type="text"
        inputMode="numeric"
        placeholder="dd/mm/aaaa"
        aria-label={label}
        aria-invalid={invalid ? 'true' : undefined}
        title={invalid ? 'Fecha no válida: escribila como dd/mm/aaaa' : undefined}
        value={text}
        onInput={(event) => setText((event.currentTarget as HTMLInputElement).value)}
        onBlur={() => commit(false)}
        onKeyDown={(event) => {
          if (event.isComposing) return;
          if (event.key === 'Enter') {
            event.preventDefault();
            commit(true);
          } else if (event.key === 'Escape') {
            event.preventDefault();
            if (open) setOpen(false);
            else onEscape?.();
          } else if (event.key === 'ArrowDown' && event.altKey) {
            setOpen(true);
          }
        }}
      />
      <button
        type="button"
        class="date-field-pick"
        aria-label="Elegir en el calendario"
        title="Elegir en el calendario"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <CalendarIcon />
      </button>
      {open ? (
        <Calendar
          start={readDay(text) || clampDay(value || span().last || span().first, span().first, span().last)}
          min={span().first}
          max={span().last}
          onChoose={choose}
          onClose={() => {
            setOpen(false);
            field.current?.focus();
          }}
        />
      ) : null}
    </span>
  );
}

/** A calendar glyph in the style of the other icons (stroke only, round caps). */
export function CalendarIcon() {
  return (
    <StrokeIcon path="M5 6h14a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1zM4 10h16M8 3v5M16 3v5" />
  );
}

interface CalendarProps {
  /** The day whose month opens first, "yyyy-mm-dd" (today's month when empty). */
  start: string;
  min: string;
  max: string;
  onChoose: (day: string) => void;
  onClose: () => void;
}

function Calendar({ start, min, max, onChoose, onClose }: CalendarProps) {
  const first = start === '' ? new Date() : new Date(Number(start.slice(0, 4)), Number(start.slice(5, 7)) - 1, 1);
  const [month, setMonth] = useState({ year: first.getFullYear(), month: first.getMonth() });
  const shift = (by: number) => {
    const next = new Date(month.year, month.month + by, 1);
    setMonth({ year: next.getFullYear(), month: next.getMonth() });
  };
  const monthKey = (year: number, m: number) => `${String(year).padStart(4, '0')}-${String(m + 1).padStart(2, '0')}`;
  const here = monthKey(month.year, month.month);
  const before = min !== '' && here <= min.slice(0, 7);
  const after = max !== '' && here >= max.slice(0, 7);
  return (
    <div
      class="calendar"
      role="dialog"
      aria-label="Calendario"
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <div class="calendar-head">
        <button type="button" aria-label="Mes anterior" disabled={before} onClick={() => shift(-1)}>
          ‹
        </button>
        <span class="calendar-month">
          {MONTHS[month.month]} de {month.year}
        </span>
        <button type="button" aria-label="Mes siguiente" disabled={after} onClick={() => shift(1)}>
          ›
        </button>
      </div>
      <table>
        <thead>
          <tr>
            {WEEKDAYS.map((day) => (
              <th key={day} scope="col">
                {day}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {monthGrid(month.year, month.month).map((week, w) => (
            <tr key={w}>
              {week.map((day, d) => (
                <td key={d}>
                  {day === '' ? null : (
                    <button
                      type="button"
                      class={day === start ? 'calendar-day chosen' : 'calendar-day'}
                      aria-label={`${Number(day.slice(8))} de ${MONTHS[month.month]} de ${month.year}`}
                      disabled={(min !== '' && day < min) || (max !== '' && day > max)}
                      onClick={() => onChoose(day)}
                    >
                      {Number(day.slice(8))}
                    </button>
                  )}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
