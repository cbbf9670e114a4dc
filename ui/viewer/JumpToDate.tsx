// The top bar's "Ir a una fecha": a calendar button that opens a date field bounded by the chat's first and
// last days; choosing a day asks the view to go there.
import { useMemo, useRef, useState } from 'preact/hooks';
import type { MessageColumns } from '../engine/types';
import { CalendarIcon, DateField } from './DateField';
import { dayOf } from './dateField';

export interface JumpToDateProps {
  /** The chat's times by id, for the bounds. */
  columns: Pick<MessageColumns, 'timeAt'>;
  messageCount: number;
  /** A day chosen, "yyyy-mm-dd". */
  onJump: (day: string) => void;
}

/** The first and last local days of a chat, "yyyy-mm-dd"; empty for a chat without messages. */
export function chatDays(columns: Pick<MessageColumns, 'timeAt'>, count: number): { first: string; last: string } {
  let low = Infinity;
  let high = -Infinity;
  for (let id = 0; id < count; id++) {
    const t = columns.timeAt(id);
    if (t < low) low = t;
    if (t > high) high = t;
  }
  return count === 0 ? { first: '', last: '' } : { first: dayOf(new Date(low)), last: dayOf(new Date(high)) };
}

export function JumpToDate({ columns, messageCount, onJump }: JumpToDateProps) {
  const [open, setOpen] = useState(false);
  const [day, setDay] = useState('');
  const button = useRef<HTMLButtonElement>(null);
  const bounds = useMemo(() => (open ? chatDays(columns, messageCount) : null), [open, columns, messageCount]);
  return (
    <div class="jump-date">
      <button
        ref={button}
        type="button"
        class="btn-icon jump-date-btn"
        title="Ir a una fecha"
        aria-label="Ir a una fecha"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <CalendarIcon />
      </button>
      {open && bounds !== null ? (
        <div class="jump-date-field">
          <DateField
            label="Ir a la fecha"
            value={day}
            min={bounds.first}
            max={bounds.last}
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
