// "Estadísticas del chat": the chat's figures, its participants, its months and its week, counted by the engine.
import { useMemo } from 'preact/hooks';
import { chatStats } from '../../engine/chatStats';
import type { ParsedChat } from '../../engine/types';
import { formatCount, formatDayLabel } from '../../workspace/format';
import { ChartSection } from './ChartSection';
import { MonthColumns, MonthTable } from './MonthColumns';
import { SenderBars, SenderTable } from './SenderBars';
import { SidePanel } from './SidePanel';
import { messagesLabel, senderRows } from './statsRows';
import { WeekHeatmap, WeekTable } from './WeekHeatmap';

export const STATS_TITLE = 'Estadísticas del chat';

export interface StatsPanelProps {
  chat: ParsedChat;
  onClose: () => void;
}

export function StatsPanel({ chat, onClose }: StatsPanelProps) {
  return (
    <SidePanel title={STATS_TITLE} onClose={onClose}>
      <StatsBody chat={chat} />
    </SidePanel>
  );
}

function Figure({ label, value, wide }: { label: string; value: string; wide?: boolean }) {
  return (
    <div class={wide ? 'stats-figure wide' : 'stats-figure'}>
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

function StatsBody({ chat }: { chat: ParsedChat }) {
  const stats = useMemo(() => chatStats(chat), [chat]);
  const rows = useMemo(() => senderRows(chat.senders, stats.perSender), [chat.senders, stats]);
  const empty = stats.messageCount === 0;
  const media = stats.imageCount + stats.videoCount + stats.audioCount + stats.docCount;
  return (
    <div class="stats-body">
      <dl class="stats-figures">
        <Figure label="Mensajes" value={formatCount(stats.messageCount)} />
        <Figure label="Participantes" value={String(chat.senders.length)} />
        <Figure label="Mensajes con adjuntos" value={formatCount(media)} />
        <Figure label="Días con mensajes" value={formatCount(stats.dayCount)} />
        <Figure label="Primer mensaje" value={empty ? '—' : formatDayLabel(new Date(stats.firstMs))} wide />
        <Figure label="Último mensaje" value={empty ? '—' : formatDayLabel(new Date(stats.lastMs))} wide />
        <Figure
          label="Día más activo"
          value={
            empty ? '—' : `${formatDayLabel(new Date(stats.busiestDayMs))} · ${messagesLabel(stats.busiestDayCount)}`
          }
          wide
        />
      </dl>
      {rows.length > 0 ? (
        <ChartSection
          title="Mensajes por participante"
          chart={<SenderBars rows={rows} />}
          table={<SenderTable rows={rows} />}
        />
      ) : null}
      {empty ? null : (
        <>
          <ChartSection
            title="Mensajes por mes"
            chart={<MonthColumns firstMonth={stats.firstMonth} perMonth={stats.perMonth} />}
            table={<MonthTable firstMonth={stats.firstMonth} perMonth={stats.perMonth} />}
          />
          <ChartSection
            title="Actividad por día y hora"
            chart={<WeekHeatmap weekHours={stats.weekHours} />}
            table={<WeekTable weekHours={stats.weekHours} />}
          />
        </>
      )}
    </div>
  );
}
