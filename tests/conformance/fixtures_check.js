'use strict';
// The demo desk as the client will read it: every record the sandbox answers from the fixtures
// must pass the client's strict reading (JSON kinds, required keys, content forms per message
// kind), the fixture files must hang together (unique ids, quotes of earlier messages of the same
// session, known tags and contacts, media files that exist and are served), and the demo must
// show every message kind, status and mark at least once.
//
//   node fixtures_check.js <zarvi-sandbox binary> <fixtures folder> <demo media folder>

const fs = require('node:fs');
const path = require('node:path');
const { startSandbox, login, run, fail } = require('./sandbox_process');

const [binary, fixturesDir, mediaDir] = process.argv.slice(2);
if (!binary || !fixturesDir || !mediaDir) {
  console.error('usage: node fixtures_check.js <zarvi-sandbox binary> <fixtures folder> <demo media folder>');
  process.exit(2);
}

const PUBLIC_BASE = 'http://127.0.0.1:8000';
const MEDIA_PREFIX = `${PUBLIC_BASE}/media/demo/`;
const ISO_UTC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z$/;
const COLOUR = /^#[0-9A-Fa-f]{6}$/;
const FLAGS = ['has_media', 'is_forwarded', 'is_status', 'is_starred', 'is_edited', 'broadcast'];
const STATUSES = ['0', '1', '2', '3', '4', '5', '-1'];

const problems = [];
const kindOf = (v) => (v === null ? 'null' : Array.isArray(v) ? 'array'
  : Number.isInteger(v) ? 'integer' : typeof v === 'number' ? 'number' : typeof v);

// Checks o[key] against the allowed kinds; 'absent' allows a missing key.
function expect(where, o, key, ...kinds) {
  if (!(key in o)) {
    if (!kinds.includes('absent')) problems.push(`${where}: "${key}" is missing`);
    return false;
  }
  const kind = kindOf(o[key]);
  if (!kinds.includes(kind)) problems.push(`${where}: "${key}" is ${kind}, wants ${kinds.join(' or ')}`);
  return kinds.includes(kind) && kind !== 'null';
}

function json(where, text, ...keys) {
  let o;
  try { o = JSON.parse(text); } catch { problems.push(`${where}: content is not JSON: ${text}`); return null; }
  if (kindOf(o) !== 'object') { problems.push(`${where}: content is not a JSON object`); return null; }
  for (const key of keys) if (!(key in o)) problems.push(`${where}: content lacks "${key}"`);
  return o;
}

const mediaSeen = new Set();
const pagesSeen = new Set();
function url(where, value, { media = false } = {}) {
  if (typeof value !== 'string' || !/^https?:\/\//.test(value)) {
    problems.push(`${where}: "${value}" is not an http address`);
    return;
  }
  if (value.startsWith(`${PUBLIC_BASE}/media/`)) {
    if (!value.startsWith(MEDIA_PREFIX)) problems.push(`${where}: media outside /media/demo/: ${value}`);
    else mediaSeen.add(value.slice(MEDIA_PREFIX.length));
  } else if (value.startsWith(`${PUBLIC_BASE}/`)) {
    if (media) problems.push(`${where}: media outside /media/demo/: ${value}`);
    pagesSeen.add(value.slice(PUBLIC_BASE.length));
  } else if (media) {
    problems.push(`${where}: media not served by the sandbox: ${value}`);
  }
}

function checkReaction(where, r) {
  expect(where, r, 'id', 'integer');
  expect(where, r, 'chat_message_id', 'integer');
  expect(where, r, 'user_id', 'integer', 'null', 'absent');
  expect(where, r, 'customer_id', 'integer', 'null', 'absent');
  expect(where, r, 'token', 'string');
  expect(where, r, 'reaction', 'string');
}

function checkLocation(where, l) {
  expect(where, l, 'id', 'integer', 'null', 'absent');
  expect(where, l, 'name', 'string', 'null', 'absent');
  expect(where, l, 'message', 'string', 'null', 'absent');
  expect(where, l, 'url', 'string', 'null', 'absent');
}

function checkMessage(where, m, ctx) {
  expect(where, m, 'id', 'integer');
  expect(where, m, 'chat_session_id', 'integer', 'null');
  expect(where, m, 'token', 'string');
  for (const key of ['from', 'type', 'message', 'status', 'created_at', 'updated_at', 'human_date'])
    expect(where, m, key, 'string');
  for (const flag of FLAGS)
    if (expect(where, m, flag, 'integer') && m[flag] !== 0 && m[flag] !== 1) problems.push(`${where}: ${flag} is ${m[flag]}`);
  expect(where, m, 'costumer_id', 'integer', 'null');
  expect(where, m, 'user_id', 'integer', 'null');
  if (expect(where, m, 'location', 'object', 'null')) checkLocation(`${where} location`, m.location);
  if (expect(where, m, 'reactions', 'array')) {
    m.reactions.forEach((r, i) => {
      checkReaction(`${where} reaction ${i}`, r);
      if (r.chat_message_id !== m.id) problems.push(`${where}: reaction ${i} names message ${r.chat_message_id}`);
    });
  }
  if (expect(where, m, 'reply_to', 'object', 'null') && ctx.rendered) checkMessage(`${where} reply_to`, m.reply_to, ctx);
  for (const key of ['created_at', 'updated_at'])
    if (typeof m[key] === 'string' && !ISO_UTC.test(m[key])) problems.push(`${where}: ${key} "${m[key]}" is not UTC with microseconds`);
  if (!['costumer', 'user', 'system'].includes(m.from)) problems.push(`${where}: from "${m.from}"`);
  if (!STATUSES.includes(m.status)) problems.push(`${where}: status "${m.status}"`);
  if (m.from === 'costumer' && m.costumer_id === null) problems.push(`${where}: a customer message without costumer_id`);
  if (m.from === 'user' && m.user_id === null) problems.push(`${where}: an operator message without user_id`);
  checkContent(where, m, ctx);
}

function checkContent(where, m, ctx) {
  const c = m.message;
  if (typeof c !== 'string') return;
  switch (m.type) {
    case 'text':
      if (m.from === 'user' && !/^<b>[^<]+<\/b>: /.test(c)) problems.push(`${where}: operator text without the name in bold`);
      for (const link of c.match(/https?:\/\/[^\s]+/gi) || []) url(where, link);
      break;
    case 'image':
      if (c.startsWith('http')) url(where, c, { media: true });
      else { const o = json(where, c, 'url'); if (o) url(where, o.url, { media: true }); }
      break;
    case 'audio': case 'sticker':
      url(where, c, { media: true });
      break;
    case 'video':
      if (c.startsWith('http')) url(where, c, { media: true });
      else { const o = json(where, c, 'url'); if (o) url(where, o.url, { media: true }); }
      break;
    case 'document':
      if (c.startsWith('http')) url(where, c, { media: true });
      else { const o = json(where, c, 'title', 'url'); if (o) url(where, o.url, { media: true }); }
      break;
    case 'location': {
      const o = json(where, c, 'latitude', 'longitude', 'clientUrl', 'message');
      if (o) {
        for (const k of ['latitude', 'longitude'])
          if (!Number.isFinite(Number(o[k])) || o[k] === '') problems.push(`${where}: ${k} is not a number`);
        url(where, o.clientUrl);
      }
      break;
    }
    case 'contact':
      if (!/^\d+$/.test(c) || !ctx.contactIds.has(Number(c))) problems.push(`${where}: contact "${c}" is not in the address book`);
      break;
    case 'vcard': {
      const plain = c.replace(/<[^>]*>/g, '');
      const tel = /TEL;[^:]+:(\+?[\d\s-]+)/.exec(plain);
      if (!/FN:(.+)/.test(plain)) problems.push(`${where}: vCard without FN:`);
      if (!tel || !/^\+?\d{2}\s*\d{2}\s*\d{5}\d{4}$/.test(tel[1].trim())) problems.push(`${where}: vCard without a Brazilian mobile`);
      break;
    }
    case 'link': {
      const o = json(where, c, 'message', 'url');
      if (o) url(where, o.url);
      break;
    }
    default:
      problems.push(`${where}: unknown type "${m.type}"`);
  }
}

function checkSession(where, s, ctx) {
  expect(where, s, 'id', 'integer');
  if (expect(where, s, 'costumer', 'object')) {
    expect(`${where} costumer`, s.costumer, 'id', 'integer');
    expect(`${where} costumer`, s.costumer, 'name', 'string');
    expect(`${where} costumer`, s.costumer, 'token', 'string');
    expect(`${where} costumer`, s.costumer, 'profile_picture', 'string', 'null', 'absent');
  }
  for (const key of ['department_id', 'channel_id']) expect(where, s, key, 'integer');
  for (const key of ['status', 'created_at', 'updated_at']) expect(where, s, key, 'string');
  for (const key of ['has_new_messages', 'is_fixed', 'isContact', 'gpt_permission']) expect(where, s, key, 'boolean');
  if (!['active', 'hold'].includes(s.status)) problems.push(`${where}: status "${s.status}"`);
  if (ctx.rendered) {
    for (const key of ['company_id', 'conversation_id']) expect(where, s, key, 'integer');
    expect(where, s, 'device', 'string');
    expect(where, s, 'last_message_date', 'string');
    expect(where, s, 'nps_recommends', 'boolean', 'null');
    expect(where, s, 'nps_grade', 'integer', 'null');
    expect(where, s, 'variables', 'string', 'null');
    if (expect(where, s, 'last_message', 'object', 'null')) checkMessage(`${where} last_message`, s.last_message, ctx);
    if (expect(where, s, 'tags', 'array')) s.tags.forEach((t, i) => checkTag(`${where} tag ${i}`, t));
  } else if (expect(where, s, 'tags', 'array')) {
    for (const t of s.tags) if (!ctx.tagIds.has(t)) problems.push(`${where}: unknown tag ${t}`);
  }
  if (expect(where, s, 'messages', 'array', ctx.rendered ? 'absent' : 'array'))
    s.messages.forEach((m) => checkMessage(`${where} message ${m.id}`, m, ctx));
}

function checkTag(where, t) {
  expect(where, t, 'id', 'integer');
  expect(where, t, 'text', 'string');
  for (const key of ['text_color', 'background_color'])
    if (expect(where, t, key, 'string') && !COLOUR.test(t[key])) problems.push(`${where}: ${key} "${t[key]}"`);
  for (const key of ['created_at', 'updated_at']) expect(where, t, key, 'string', 'absent');
}

function read(name) {
  return JSON.parse(fs.readFileSync(path.join(fixturesDir, name), 'utf8'));
}

// ---- the files
function checkFiles() {
  const desk = read('desk.json');
  const sessions = read('sessions.json');
  const schedules = read('schedules.json');
  const ctx = {
    rendered: false,
    tagIds: new Set(desk.tags.map((t) => t.id)),
    contactIds: new Set(desk.contacts.map((c) => c.id)),
  };
  desk.tags.forEach((t, i) => checkTag(`tag ${i}`, t));
  desk.contacts.forEach((c, i) => {
    for (const key of ['id']) expect(`contact ${i}`, c, key, 'integer');
    for (const key of ['name', 'token', 'phone_number']) expect(`contact ${i}`, c, key, 'string');
  });
  desk.locations.forEach((l, i) => {
    checkLocation(`location ${i}`, l);
    for (const key of ['id', 'latitude', 'longitude', 'name', 'message', 'url']) if (!(key in l)) problems.push(`location ${i}: no ${key}`);
  });
  desk.templates.forEach((t, i) => {
    for (const key of ['id', 'company_id']) expect(`template ${i}`, t, key, 'integer');
    for (const key of ['trigger', 'message', 'created_at', 'updated_at']) expect(`template ${i}`, t, key, 'string');
  });
  if (!desk.templates.some((t) => t.message.includes('{NOME}'))) problems.push('no template uses {NOME}');
  for (const t of desk.templates) for (const link of t.message.match(/https?:\/\/[^\s]+/gi) || []) url(`template ${t.id}`, link);
  desk.locations.forEach((l) => url(`location ${l.id}`, l.url));
  schedules.forEach((s, i) => {
    const w = `schedule ${i}`;
    for (const key of ['id', 'user_id', 'channel_id']) expect(w, s, key, 'integer');
    for (const key of ['session_id', 'contact_id', 'transferred_operator_id']) expect(w, s, key, 'integer', 'null');
    for (const key of ['message', 'scheduled_at', 'status', 'message_type', 'costumer_token']) expect(w, s, key, 'string');
    expect(w, s, 'costumer_name', 'string', 'null', 'absent');
  });
  const v = desk.latest_version;
  expect('latest_version', v, 'name', 'string');
  expect('latest_version', v, 'build', 'integer');
  expect('latest_version', v, 'release_notes', 'string');
  expect('latest_version', v, 'download_link', 'string');

  const sessionIds = new Set();
  const messageIds = new Set();
  for (const s of sessions) {
    if (sessionIds.has(s.id)) problems.push(`session id ${s.id} twice`);
    sessionIds.add(s.id);
    checkSession(`session ${s.id}`, s, ctx);
    const earlier = new Set();
    for (const m of s.messages) {
      if (messageIds.has(m.id)) problems.push(`message id ${m.id} twice`);
      messageIds.add(m.id);
      if ('quoted_id' in m && !earlier.has(m.quoted_id))
        problems.push(`message ${m.id} quotes ${m.quoted_id}, not an earlier message of session ${s.id}`);
      earlier.add(m.id);
    }
  }
  return { desk, sessions };
}

// What the demo must show: each entry is a test over the operator's active sessions.
function checkCoverage(desk, sessions) {
  const mine = sessions.filter((s) => s.operator_id === 7 && s.status === 'active');
  const all = mine.flatMap((s) => s.messages);
  const has = (label, test) => { if (!test) problems.push(`the demo lacks ${label}`); };
  has('a dozen active sessions of operator 7', mine.length >= 12);
  has('active sessions of other operators', sessions.some((s) => s.status === 'active' && s.operator_id !== 7));
  for (const d of desk.departments) {
    const n = sessions.filter((s) => s.status === 'hold' && s.department_id === d.id).length;
    has(`2 to 4 waiting sessions in ${d.name} (has ${n})`, n >= 2 && n <= 4);
  }
  for (const type of ['text', 'image', 'audio', 'video', 'document', 'sticker', 'location', 'contact', 'vcard', 'link'])
    has(`a "${type}" message`, all.some((m) => m.type === type));
  for (const status of STATUSES) has(`an operator message with status "${status}"`, all.some((m) => m.from === 'user' && m.status === status));
  const texts = all.filter((m) => m.type === 'text').map((m) => m.message);
  for (const [label, re] of [['*bold*', /\*[^*\n]+\*/], ['_italic_', /_[^_\n]+_/], ['~strike~', /~[^~\n]+~/],
    ['a link', /https?:\/\/\S+/], ['a line break', /\n/]])
    has(`text with ${label}`, texts.some((t) => re.test(t)));
  has('an image as a plain URL and as {"url","caption"}', all.some((m) => m.type === 'image' && m.message.startsWith('http'))
    && all.some((m) => m.type === 'image' && m.message.startsWith('{')));
  has('a video as a plain URL and as {"url"}', all.some((m) => m.type === 'video' && m.message.startsWith('http'))
    && all.some((m) => m.type === 'video' && m.message.startsWith('{')));
  has('a document as a plain URL and as {"title","url"}', all.some((m) => m.type === 'document' && m.message.startsWith('http'))
    && all.some((m) => m.type === 'document' && m.message.startsWith('{')));
  has('a system notice', all.some((m) => m.from === 'system'));
  has('a reply', all.some((m) => 'quoted_id' in m));
  has('a reply to a reply', all.some((m) => all.some((q) => q.id === m.quoted_id && 'quoted_id' in q)));
  has('reactions of a customer and of an operator', all.some((m) => m.reactions.some((r) => r.customer_id))
    && all.some((m) => m.reactions.some((r) => r.user_id)));
  has('an edited message', all.some((m) => m.is_edited === 1));
  has('deleted messages of both sides', all.some((m) => m.status === '5' && m.from === 'user')
    && all.some((m) => m.status === '5' && m.from === 'costumer'));
  has('two pinned sessions, one without messages', mine.filter((s) => s.is_fixed).length >= 2
    && mine.some((s) => s.is_fixed && s.messages.length === 0));
  has('tagged sessions', mine.filter((s) => s.tags.length > 0).length >= 3);
  has('8 to 12 address-book contacts', desk.contacts.length >= 8 && desk.contacts.length <= 12);
  const demo = desk.operators.find((o) => o.id === 7);
  has('an operator 7 who may start conversations and ask for suggestions', demo && demo.can_start && demo.gpt_permission);
  has('an operator without permission', desk.operators.some((o) => o.permission === false));
}

async function checkServer(desk) {
  const sandbox = await startSandbox(binary, fixturesDir);
  try {
    const token = await login(sandbox.base, 'operador@zarvi.dev', desk.password);
    const call = async (method, route, body) => {
      const reply = await fetch(sandbox.base + route, {
        method,
        headers: { Authorization: `Bearer ${token}`, Accept: 'application/json', 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (reply.status !== 200) fail(`${method} ${route} answered ${reply.status}: ${await reply.text()}`);
      return reply.json();
    };
    const ctx = { rendered: true, contactIds: new Set(desk.contacts.map((c) => c.id)) };
    const active = await call('GET', '/app/operator/active-sessions');
    active.forEach((s) => checkSession(`active ${s.id}`, s, ctx));
    for (const s of active) checkSession(`opened ${s.id}`, await call('POST', '/app/operator/session', { id: s.id }), ctx);
    for (const d of await call('GET', '/app/operator/holding-sessions')) {
      expect(`department ${d.id}`, d, 'id', 'integer');
      expect(`department ${d.id}`, d, 'name', 'string');
      (d.sessions || []).forEach((s) => checkSession(`waiting ${s.id}`, s, ctx));
    }
    (await call('GET', '/app/tags')).forEach((t, i) => checkTag(`served tag ${i}`, t));

    // Every page of the sandbox the fixtures link to is served (link previews, maps).
    for (const page of pagesSeen) {
      const reply = await fetch(sandbox.base + page);
      if (reply.status !== 200) problems.push(`GET ${page} answered ${reply.status}`);
    }
    // Every media file the fixtures name exists here and is served.
    for (const name of mediaSeen) {
      if (!fs.existsSync(path.join(mediaDir, name))) problems.push(`media file ${name} is not in ${mediaDir}`);
      const reply = await fetch(`${sandbox.base}/media/demo/${name}`);
      const bytes = Buffer.from(await reply.arrayBuffer());
      if (reply.status !== 200 || bytes.length === 0) problems.push(`GET /media/demo/${name} answered ${reply.status}`);
    }
  } finally {
    sandbox.stop();
  }
}

async function main() {
  const { desk, sessions } = checkFiles();
  checkCoverage(desk, sessions);
  await checkServer(desk);
  if (problems.length) fail(`${problems.length} problem(s):\n  ${problems.join('\n  ')}`);
}

run('fixtures_check', main);
