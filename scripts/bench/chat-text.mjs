#!/usr/bin/env node
// Generates the chat texts the parser benchmarks read; never committed.
//
//   node scripts/bench/chat-text.mjs [--out DIR]      (DIR defaults to build/bench)
//
// Writes chat-1k.txt … chat-1m.txt (realistic group chats: both header layouts in turns of a few thousand
// messages, multi-line messages, attachments in every form, links, notices, invisible marks and narrow
// spaces as phones write them) and the pathological texts the linear-time checks use.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PEOPLE, PHRASES, random } from '../fixtures/chat.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SIZES = { '1k': 1_000, '10k': 10_000, '100k': 100_000, '1m': 1_000_000 };

const pad = (n) => String(n).padStart(2, '0');

function headerOf(layout, t) {
  const d = `${pad(t.getDate())}/${pad(t.getMonth() + 1)}/${String(t.getFullYear()).slice(2)}`;
  if (layout === 'bracket') {
    const h = t.getHours() % 12 || 12;
    const half = t.getHours() < 12 ? 'a.\u202Fm.' : 'p.\u202Fm.';
    return `[${d}, ${h}:${pad(t.getMinutes())}:${pad(t.getSeconds())}\u202F${half}] `;
  }
  return `${d}, ${pad(t.getHours())}:${pad(t.getMinutes())} - `;
}

/** A realistic group chat of `count` messages. */
export function benchChatText(count, seed = 42) {
  const r = random(seed);
  const pick = (items) => items[Math.floor(r() * items.length)];
  const t = new Date(2021, 0, 1, 9, 0, 0);
  const parts = [];
  for (let i = 0; i < count; i++) {
    const layout = Math.floor(i / 5000) % 2 === 0 ? 'dash' : 'bracket';
    t.setSeconds(t.getSeconds() + 20 + Math.floor(r() * 400));
    const who = pick(PEOPLE);
    const h = headerOf(layout, t);
    const k = r();
    let line;
    if (k < 0.02) line = `${h}${layout === 'bracket' ? '\u200E' : ''}${who} se unió mediante el enlace de invitación`;
    else if (k < 0.03) line = `${h}${who}: \u200ELos mensajes y las llamadas están cifrados de extremo a extremo.`;
    else if (k < 0.08) {
      const n = String(i).padStart(8, '0');
      line =
        layout === 'bracket'
          ? `${h}${who}: \u200E<adjunto: ${n}-PHOTO-2021-01-01-09-00-00.jpg>`
          : `${h}${who}: IMG-20210101-WA${n.slice(4)}.jpg (archivo adjunto)`;
    } else if (k < 0.1) line = `${h}${who}: ${layout === 'bracket' ? `\u200E<adjunto: ${i}-AUDIO.opus>` : `PTT-20210101-WA${i % 10000}.opus (archivo adjunto)`}`;
    else if (k < 0.13) line = `${h}${who}: Miren esto https://ejemplo.com.ar/nota/${i}?ref=chat`;
    else if (k < 0.18) line = `${h}${who}: ${pick(PHRASES)}\n${pick(PHRASES)}\n${pick(PHRASES)}`;
    else if (k < 0.2) line = `${h}${who}: ${pick(PHRASES)} Nota: ${pick(PHRASES)}`;
    else line = `${h}${who}: ${pick(PHRASES)}${r() < 0.3 ? ' ' + pick(PHRASES) : ''}`;
    parts.push(line);
  }
  return parts.join('\n') + '\n';
}

/** Texts on which a matcher that backtracks would take quadratic time. */
export function pathologicalTexts(bytes) {
  const repeat = (unit) => unit.repeat(Math.ceil(bytes / unit.length)).slice(0, bytes);
  return {
    'one-line': '12/03/20, 10:15 - Juan: ' + repeat('palabra '),
    'colon-lines': repeat(': \n'),
    'header-prefixes': repeat('12/03/20, 10:15 -\n'),
    'open-tags': '12/03/20, 10:15 - Juan: ' + repeat('<adjunto: x '),
    'dotted-suffix': '12/03/20, 10:15 - Juan: ' + repeat('a.b (archivo adjunto) x '),
    'removed-notices': '12/03/20, 10:15 - Juan: ' + repeat('removed '),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const at = process.argv.indexOf('--out');
  const out = resolve(at > 0 ? process.argv[at + 1] : join(ROOT, 'build/bench'));
  mkdirSync(out, { recursive: true });
  for (const [name, count] of Object.entries(SIZES)) writeFileSync(join(out, `chat-${name}.txt`), benchChatText(count));
  for (const mb of [2.5, 10]) {
    for (const [name, text] of Object.entries(pathologicalTexts(mb * 1024 * 1024))) {
      writeFileSync(join(out, `patho-${name}-${mb}mb.txt`), text);
    }
  }
  console.log(`chat texts written to ${out}`);
}
