// One chart of the statistics with its table: the table is always there for assistive technology, and
// "Ver como tabla" shows it in place of the chart.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';

export interface ChartSectionProps {
  title: string;
  chart: ComponentChildren;
  table: ComponentChildren;
}

export function ChartSection({ title, chart, table }: ChartSectionProps) {
  const [asTable, setAsTable] = useState(false);
  // The hidden table joins once the panel is painted: the first frame draws only what is seen.
  const [tableMounted, setTableMounted] = useState(false);
  useEffect(() => setTableMounted(true), []);
  return (
    <section class="stats-section" aria-label={title}>
      <div class="stats-section-head">
        <h4>{title}</h4>
        <button type="button" class="table-toggle" aria-pressed={asTable} onClick={() => setAsTable((v) => !v)}>
          Ver como tabla
        </button>
      </div>
      {asTable ? null : <div aria-hidden="true">{chart}</div>}
      <div class={asTable ? 'stats-table-scroll' : 'visually-hidden'}>{tableMounted || asTable ? table : null}</div>
    </section>
  );
}
