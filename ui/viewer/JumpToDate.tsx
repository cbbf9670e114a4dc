// The top bar's "Ir a una fecha": a calendar button that opens a date field bounded by the chat's first and
// last days; choosing a day asks the view to go there.
import { useRef, useState } from 'preact/hooks';
import type { MessageColumns } from '../engine/types';
import { CalendarIcon, DateField, type DaySpan } from './DateField';
import { dayOf } from './dateField';

export interface JumpToDateProps {
  /** The chat's first and last days, asked for when the field opens. */
  span: () => DaySpan;
  /** A day chosen, "yyyy-mm-dd". */
  onJump: (day: string) => void;
}

/** The first and last local days of a chat, "yyyy-mm-dd"; empty for a chat without messages. */
export function chatDays(columns: Pick<MessageColumns, 'timeAt'>, count: number): DaySpan {
  let low = Infinity;
  let high = -Infinity;
  for (let id = 0; id < count; id++) {
    const t = columns.timeAt(id);
    if (t < low) low = t;
    if (t > high) high = t;
  }
  return count === 0 ? { first: '', last: '' } : { first: dayOf(new Date(low)), last: dayOf(new Date(high)) };
}

export function JumpToDate({ span, onJump }: JumpToDateProps) {
  const [open, setOpen] = useState(false);
  const [day, setDay] = useState('');
  const button = useRef<HTMLButtonElement>(null);
  return (
    <div class="jump-date">
      <button
        ref={button}
        type="button"
        class="btn-icon jump-date-btn"
        title="Ir a una fecha"
        aria-label="Ir a una fecha"
        aria-expanded={open}
        onClick={() => {
          // The chat's span is read on opening (one pass over its times), not while a chosen day waits.
          if (!open) span();
          setOpen(!open);
        }}
      >
        <CalendarIcon />
      </button>
      {open ? (
        <div class="jump-date-field">
          <DateField
            label="Ir a la fecha"
            value={day}
            span={span}
            clampTyped
            autoFocus
            onChange={(chosen) => {
              setDay(chosen);
              if (chosen !== '') onJump(chosen);
            }}
            onEscape={() => {
              setOpen(false);
              button.current?.focus();
            }}
          />
        </div>
      ) : null}
    </div>
  );
}
