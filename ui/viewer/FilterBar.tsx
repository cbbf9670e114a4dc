// The filter bar: sender, kind, date range, who the user is, reset, the shown count and the date order.
import type { DateOrder, MessageType } from '../engine/types';
import { formatCount } from '../workspace/format';
import { TYPE_FILTER_OPTIONS } from './chatFilters';
import { DateField, type DaySpan } from './DateField';

export interface FilterBarProps {
  senders: readonly string[];
  senderFilter: string;
  onSenderFilter: (sender: string) => void;
  typeFilter: MessageType | '';
  onTypeFilter: (type: MessageType | '') => void;
  dateFrom: string;
  onDateFrom: (day: string) => void;
  dateTo: string;
  onDateTo: (day: string) => void;
  /** The chat's first and last days, which bound the date fields' calendars; asked for when one opens. */
  span: () => DaySpan;
  meSender: string;
  onMeSender: (sender: string) => void;
  dateOrder: DateOrder;
  /** True while the chat is being parsed again in `dateOrder`. */
  dateOrderPending?: boolean;
  onDateOrder: (order: DateOrder) => void;
  dateOrderAmbiguous: boolean;
  shownCount: number;
  totalCount: number;
  onReset: () => void;
}

const valueOf = (event: Event) => (event.currentTarget as HTMLInputElement | HTMLSelectElement).value;

export function FilterBar(props: FilterBarProps) {
  const { senders, senderFilter, typeFilter, dateFrom, dateTo, meSender, dateOrderAmbiguous } = props;
  const filtered = senderFilter !== '' || typeFilter !== '' || dateFrom !== '' || dateTo !== '';
  return (
    <div class="filterbar">
      <select
        aria-label="Filtrar por remitente"
        value={senderFilter}
        onChange={(e) => props.onSenderFilter(valueOf(e))}
      >
        <option value="">Todos</option>
        {senders.map((sender) => (
          <option key={sender} value={sender}>
            {sender}
          </option>
        ))}
      </select>
      <select
        aria-label="Filtrar por tipo"
        value={typeFilter}
        onChange={(e) => props.onTypeFilter(valueOf(e) as MessageType | '')}
      >
        {TYPE_FILTER_OPTIONS.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <label class="date-filter">
        Desde
        <DateField label="Desde" value={dateFrom} span={props.span} onChange={props.onDateFrom} />
      </label>
      <label class="date-filter">
        Hasta
        <DateField label="Hasta" value={dateTo} span={props.span} onChange={props.onDateTo} />
      </label>
      <label class="me-select">
        Vos sos
        <select
          aria-label="Elegir quién sos en el chat"
          value={meSender}
          onChange={(e) => props.onMeSender(valueOf(e))}
        >
          <option value="">—</option>
          {senders.map((sender) => (
            <option key={sender} value={sender}>
              {sender}
            </option>
          ))}
        </select>
      </label>
      {filtered ? (
        <button
          type="button"
          class="btn-reset-filters"
          title="Volver a mostrar todos los mensajes"
          onClick={props.onReset}
        >
          ✕ Limpiar filtros
        </button>
      ) : null}
      <span class="spacer" />
      {props.shownCount !== props.totalCount ? (
        <span class="filter-count">
          {formatCount(props.shownCount)} de {formatCount(props.totalCount)}
        </span>
      ) : null}
      <label
        class={`date-order${dateOrderAmbiguous ? ' warn' : ''}${props.dateOrderPending ? ' pending' : ''}`}
        title={
          dateOrderAmbiguous
            ? 'No pude confirmar el orden de fecha automáticamente: elegilo a mano'
            : 'Orden de fecha detectado en el export'
        }
      >
        Fechas
        <select
          value={props.dateOrder}
          aria-busy={props.dateOrderPending ? 'true' : undefined}
          onChange={(e) => props.onDateOrder(valueOf(e) as DateOrder)}
        >
          <option value="DMY">dd/mm/aa</option>
          <option value="MDY">mm/dd/aa</option>
        </select>
        {dateOrderAmbiguous ? <span aria-hidden="true">⚠︎</span> : null}
      </label>
    </div>
  );
}
