-- The service's own sign-in: users, one-time codes, sessions and device pairings. The tables
-- are private to the service (no role a request runs under can read them); requests reach them
-- only through the security-definer functions below, each of which does one step of the
-- protocol. Codes and tokens arrive here already hashed by the HTTP layer and are stored only
-- as those hashes.
create schema zuno_auth;
revoke all on schema zuno_auth from public;
grant usage on schema zuno_auth to anon, authenticated;

create table zuno_auth.users (
  id uuid primary key default gen_random_uuid(),
  email text not null unique,
  created_at timestamptz not null default now()
);

-- `mailbox` is the address as it counts for the sending limits: one mailbox with every
-- "+tag" of it. `code_hash` is the hash of the code with the row's own `salt`.
create table zuno_auth.codes (
  id bigserial primary key,
  email text not null,
  mailbox text not null,
  salt bytea not null,
  code_hash bytea not null,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null,
  spent boolean not null default false
);
create index codes_by_email on zuno_auth.codes (email, created_at);
create index codes_by_mailbox on zuno_auth.codes (mailbox, created_at);
create index codes_by_age on zuno_auth.codes (created_at);

-- Wrong codes per address in the current day. Every fifth locks the address out for twice as
-- long as the one before (15 minutes first) and spends its live codes; the twentieth until the
-- day is over.
create table zuno_auth.sign_in_failures (
  email text primary key,
  day_start timestamptz not null default now(),
  failures integer not null default 0,
  locked_until timestamptz
);
create index sign_in_failures_by_day on zuno_auth.sign_in_failures (day_start);

-- Requests per client address and kind in the current window, for the limits that keep one
-- client from using up what everyone shares (mails, pairings) or from guessing.
create table zuno_auth.client_hits (
  client text not null,
  action text not null,
  window_start timestamptz not null default now(),
  hits integer not null default 0,
  primary key (client, action)
);
create index client_hits_by_age on zuno_auth.client_hits (window_start);

create table zuno_auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references zuno_auth.users on delete cascade,
  access_hash bytea not null unique,
  access_expires_at timestamptz not null,
  refresh_hash bytea not null unique,
  refresh_expires_at timestamptz not null,
  created_at timestamptz not null default now()
);
create index sessions_by_user on zuno_auth.sessions (user_id);

-- Refresh tokens already rotated away, kept while their session lives: one shown again was
-- copied, so the whole session (the family of tokens rotated from one sign-in) ends. Within
-- ten seconds of its rotation it is only refused: a device that sent two refreshes at once.
create table zuno_auth.spent_refresh_tokens (
  refresh_hash bytea primary key,
  session_id uuid not null references zuno_auth.sessions on delete cascade,
  spent_at timestamptz not null default now()
);
create index spent_refresh_by_session on zuno_auth.spent_refresh_tokens (session_id);
create index sessions_by_refresh_expiry on zuno_auth.sessions (refresh_expires_at);

create table zuno_auth.pairings (
  id uuid primary key default gen_random_uuid(),
  device_hash bytea not null unique,
  user_code text not null,
  platform text not null,
  device_name text not null,
  status text not null default 'pending',
  poll_interval integer not null default 5,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null,
  last_poll_at timestamptz,
  approver uuid references zuno_auth.users on delete cascade,
  sealed_keys text,
  token_hash bytea unique,
  token_expires_at timestamptz,
  token_spent boolean not null default false
);
create index pairings_by_user_code on zuno_auth.pairings (user_code) where status = 'pending';
create index pairings_by_age on zuno_auth.pairings (created_at);

-- Opens a session for `account` and returns its access expiry in seconds since the epoch.
-- Sessions whose refresh token has run out are dropped on the way.
create function zuno_auth.open_session(account uuid, access_hash bytea, refresh_hash bytea)
returns bigint language sql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
  delete from zuno_auth.sessions s where s.refresh_expires_at < now();
  insert into zuno_auth.sessions (user_id, access_hash, access_expires_at, refresh_hash, refresh_expires_at)
    values (account, access_hash, now() + interval '1 hour', refresh_hash, now() + interval '30 days')
    returning extract(epoch from access_expires_at)::bigint
$$;

-- Counts one request of `client` for `action` and tells whether it is within `allowed` per
-- `span`. Old windows are dropped a few at a time.
create function zuno_auth.client_allowed(client text, action text, allowed integer, span interval)
returns boolean language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
declare
  seen integer;
begin
  delete from zuno_auth.client_hits h
    where (h.client, h.action) in (select o.client, o.action from zuno_auth.client_hits o
                                    where o.window_start < now() - interval '1 day' limit 100);
  insert into zuno_auth.client_hits as h (client, action, hits) values (client, action, 1)
    on conflict on constraint client_hits_pkey do update
      set hits = case when h.window_start <= now() - span then 1 else h.hits + 1 end,
          window_start = case when h.window_start <= now() - span then now() else h.window_start end
    returning h.hits into seen;
  return seen <= allowed;
end
$$;

-- Records a new code for `address` unless its mailbox asked too often (one code a minute and
-- five an hour) or `client` did (`per_client` an hour). Earlier codes keep working until they
-- expire or are used: another's request cannot void them. Returns 'ok' or 'rate_limited'.
create function zuno_auth.issue_code(address text, mailbox text, salt bytea, code_hash bytea, client text,
                                     per_client integer)
returns text language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
begin
  if not zuno_auth.client_allowed(client, 'code', per_client, interval '1 hour') then
    return 'rate_limited';
  end if;
  perform pg_advisory_xact_lock(hashtext('zuno_auth.code:' || mailbox));
  if exists (select from zuno_auth.codes c
             where c.mailbox = issue_code.mailbox and c.created_at > now() - interval '1 minute')
     or (select count(*) from zuno_auth.codes c
         where c.mailbox = issue_code.mailbox and c.created_at > now() - interval '1 hour') >= 5 then
    return 'rate_limited';
  end if;
  insert into zuno_auth.codes (email, mailbox, salt, code_hash, expires_at)
    values (address, mailbox, salt, code_hash, now() + interval '10 minutes');
  delete from zuno_auth.codes c
    where c.id in (select o.id from zuno_auth.codes o where o.created_at < now() - interval '1 day' limit 100);
  return 'ok';
end
$$;

-- The salts of the address's live codes, newest first, for the HTTP layer to hash a typed code
-- with. Nothing while the address is locked out.
create function zuno_auth.code_salts(address text) returns setof bytea
language sql stable security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
  select c.salt from zuno_auth.codes c
  where c.email = address and not c.spent and c.expires_at > now()
    and not exists (select from zuno_auth.sign_in_failures f where f.email = address and f.locked_until > now())
  order by c.created_at desc limit 5
$$;

-- Checks a typed code, hashed with each live code's salt (`hashes`), against the address's live
-- codes. A match is spent, creates the user on first sign-in and opens a session; a miss counts
-- against the address (see sign_in_failures).
create function zuno_auth.verify_code(address text, hashes bytea[], access_hash bytea, refresh_hash bytea,
                                      out status text, out user_id uuid, out expires_at bigint)
language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
declare
  matched bigint;
  failed integer;
begin
  status := 'invalid';
  perform pg_advisory_xact_lock(hashtext('zuno_auth.verify:' || address));
  if exists (select from zuno_auth.sign_in_failures f where f.email = address and f.locked_until > now()) then
    return;
  end if;
  select c.id into matched from zuno_auth.codes c
    where c.email = address and not c.spent and c.expires_at > now() and c.code_hash = any (hashes)
    order by c.created_at desc limit 1 for update;
  if matched is null then
    delete from zuno_auth.sign_in_failures f
      where f.email in (select o.email from zuno_auth.sign_in_failures o
                         where o.day_start < now() - interval '2 days'
                           and coalesce(o.locked_until, '-infinity') < now() limit 100);
    insert into zuno_auth.sign_in_failures as f (email, failures) values (address, 1)
      on conflict (email) do update
        set failures = case when f.day_start <= now() - interval '1 day' then 1 else f.failures + 1 end,
            day_start = case when f.day_start <= now() - interval '1 day' then now() else f.day_start end
      returning f.failures into failed;
    if failed % 5 = 0 then
      update zuno_auth.sign_in_failures f
        set locked_until = case when failed >= 20 then f.day_start + interval '1 day'
                                else now() + interval '15 minutes' * power(2, failed / 5 - 1) end
        where f.email = address;
      update zuno_auth.codes c set spent = true where c.email = address and not c.spent;
    end if;
    return;
  end if;
  update zuno_auth.codes c set spent = true where c.id = matched;
  delete from zuno_auth.sign_in_failures f where f.email = address;
  insert into zuno_auth.users (email) values (address) on conflict (email) do nothing;
  select u.id into user_id from zuno_auth.users u where u.email = address;
  expires_at := zuno_auth.open_session(user_id, access_hash, refresh_hash);
  status := 'ok';
end
$$;

-- Rotates a session's tokens: the old refresh token stops working, and so does the old access
-- token. Returns no row when the refresh token is unknown, already used or too old, or when the
-- session began more than 90 days ago (a session ends then however often it was refreshed).
-- A refresh token that was already rotated away ends its session (see spent_refresh_tokens).
create function zuno_auth.refresh_session(old_refresh bytea, access_hash bytea, refresh_hash bytea,
                                          out user_id uuid, out email text, out expires_at bigint)
language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
declare
  session_id uuid;
begin
  update zuno_auth.sessions s
    set access_hash = refresh_session.access_hash, access_expires_at = now() + interval '1 hour',
        refresh_hash = refresh_session.refresh_hash,
        refresh_expires_at = least(now() + interval '30 days', s.created_at + interval '90 days')
    where s.refresh_hash = old_refresh and s.refresh_expires_at > now()
      and s.created_at > now() - interval '90 days'
    returning s.id, s.user_id, extract(epoch from s.access_expires_at)::bigint into session_id, user_id, expires_at;
  if user_id is null then
    delete from zuno_auth.sessions s
      where s.id = (select t.session_id from zuno_auth.spent_refresh_tokens t
                    where t.refresh_hash = old_refresh and t.spent_at < now() - interval '10 seconds');
    return;
  end if;
  insert into zuno_auth.spent_refresh_tokens (refresh_hash, session_id) values (old_refresh, session_id);
  select u.email into email from zuno_auth.users u where u.id = user_id;
end
$$;

-- Ends the session of an access token, or with `everywhere` every session of its account.
create function zuno_auth.end_session(access_hash bytea, everywhere boolean) returns boolean
language sql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
  with caller as (
    select s.id, s.user_id from zuno_auth.sessions s
    where s.access_hash = end_session.access_hash and s.access_expires_at > now()
  ), gone as (
    delete from zuno_auth.sessions s using caller c
    where s.id = c.id or (everywhere and s.user_id = c.user_id) returning 1)
  select exists (select from gone)
$$;

-- Signs the current transaction in as the owner of a valid access token: sets the claim that
-- auth.uid() reads (for this transaction only) and returns the user id, or null.
create function zuno_auth.begin_request(access_hash bytea) returns uuid
language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
declare
  account uuid;
begin
  select s.user_id into account from zuno_auth.sessions s
    where s.access_hash = begin_request.access_hash and s.access_expires_at > now();
  if account is not null then
    perform set_config('request.jwt.claim.sub', account::text, true);
  end if;
  return account;
end
$$;

-- Starts a pairing for a device. Returns 'pending', or 'slow_down' when `client` started more
-- than `per_client` pairings in the last hour.
create function zuno_auth.pair_start(device_hash bytea, user_code text, platform text, device_name text,
                                     client text, per_client integer)
returns text language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
begin
  if not zuno_auth.client_allowed(client, 'pairing', per_client, interval '1 hour') then
    return 'slow_down';
  end if;
  update zuno_auth.pairings p set status = 'expired'
    where p.id in (select o.id from zuno_auth.pairings o
                    where o.status = 'pending' and o.expires_at <= now() limit 100);
  delete from zuno_auth.pairings p
    where p.id in (select o.id from zuno_auth.pairings o where o.created_at < now() - interval '1 day' limit 100);
  insert into zuno_auth.pairings (device_hash, user_code, platform, device_name, expires_at)
    values (device_hash, user_code, platform, device_name, now() + interval '10 minutes');
  return 'pending';
end
$$;

-- One poll of a pairing by its device. Status: 'pending', 'slowDown' (polled sooner than the
-- interval; the interval grows by 5 s), 'approved' (with `token_hash` recorded as the one-time
-- sign-in token, replacing any earlier one, and the sealed keys), 'denied', 'expired' or
-- 'invalid' (unknown, or its token already used).
create function zuno_auth.pair_poll(device_hash bytea, token_hash bytea,
                                    out status text, out sealed_keys text, out poll_interval integer)
language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
declare
  pairing zuno_auth.pairings%rowtype;
begin
  select * into pairing from zuno_auth.pairings p where p.device_hash = pair_poll.device_hash for update;
  if not found then
    status := 'invalid';
    return;
  end if;
  poll_interval := pairing.poll_interval;
  if pairing.expires_at <= now() and not (pairing.status = 'approved' and pairing.token_expires_at > now()) then
    status := case when pairing.token_spent then 'invalid' else 'expired' end;
    return;
  end if;
  if pairing.status = 'pending' then
    if pairing.last_poll_at is not null
       and pairing.last_poll_at > now() - make_interval(secs => pairing.poll_interval - 1) then
      update zuno_auth.pairings p set poll_interval = p.poll_interval + 5, last_poll_at = now()
        where p.id = pairing.id returning p.poll_interval into poll_interval;
      status := 'slowDown';
    else
      update zuno_auth.pairings p set last_poll_at = now() where p.id = pairing.id;
      status := 'pending';
    end if;
  elsif pairing.status = 'approved' then
    if pairing.token_spent then
      status := 'invalid';
      return;
    end if;
    update zuno_auth.pairings p
      set token_hash = pair_poll.token_hash,
          token_expires_at = least(now() + interval '5 minutes', p.expires_at + interval '5 minutes')
      where p.id = pairing.id;
    status := 'approved';
    sealed_keys := pairing.sealed_keys;
  else
    status := pairing.status;
  end if;
end
$$;

-- The signed-in user approves (with the account's sealed keys, or none) or denies the pending
-- pairing shown with `user_code`. Returns the new status, 'not_found', or 'rate_limited' once
-- the account typed 10 unknown codes within the hour.
create function zuno_auth.pair_decide(user_code text, approve boolean, sealed_keys text) returns text
language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
declare
  account uuid := auth.uid();
  pairing_id uuid;
begin
  if account is null then
    return 'not_found';
  end if;
  if exists (select from zuno_auth.client_hits h
             where h.client = account::text and h.action = 'user_code_miss' and h.hits >= 10
               and h.window_start > now() - interval '1 hour') then
    return 'rate_limited';
  end if;
  select p.id into pairing_id from zuno_auth.pairings p
    where p.user_code = pair_decide.user_code and p.status = 'pending' and p.expires_at > now()
    order by p.created_at desc limit 1 for update;
  if pairing_id is null then
    perform zuno_auth.client_allowed(account::text, 'user_code_miss', 10, interval '1 hour');
    return 'not_found';
  end if;
  update zuno_auth.pairings p
    set status = case when approve then 'approved' else 'denied' end,
        approver = case when approve then account end,
        sealed_keys = case when approve then pair_decide.sealed_keys end
    where p.id = pairing_id;
  return case when approve then 'approved' else 'denied' end;
end
$$;

-- Spends the one-time token of an approved pairing and opens a session for the approving
-- account. Returns no user when the token is unknown, spent or too old.
create function zuno_auth.verify_pairing(token_hash bytea, access_hash bytea, refresh_hash bytea,
                                         out user_id uuid, out email text, out expires_at bigint)
language plpgsql security definer set search_path = pg_catalog, zuno_auth, pg_temp as $$
begin
  update zuno_auth.pairings p set token_spent = true, sealed_keys = null
    where p.token_hash = verify_pairing.token_hash and p.status = 'approved'
      and not p.token_spent and p.token_expires_at > now()
    returning p.approver into user_id;
  if user_id is null then
    return;
  end if;
  select u.email into email from zuno_auth.users u where u.id = user_id;
  expires_at := zuno_auth.open_session(user_id, access_hash, refresh_hash);
end
$$;

-- Everything of the schema belongs to zuno_auth_owner (see 001_roles.sql), so the definer
-- functions run as that role and not as the role that applied the schema.
do $$
declare
  item record;
begin
  alter schema zuno_auth owner to zuno_auth_owner;
  for item in select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace
              where n.nspname = 'zuno_auth' and c.relkind = 'r' loop  -- their sequences follow
    execute format('alter table zuno_auth.%I owner to zuno_auth_owner', item.relname);
  end loop;
  for item in select p.oid::regprocedure as fn from pg_proc p join pg_namespace n on n.oid = p.pronamespace
              where n.nspname = 'zuno_auth' loop
    execute format('alter function %s owner to zuno_auth_owner', item.fn);
  end loop;
end
$$;

revoke execute on all functions in schema zuno_auth from public;
grant execute on function zuno_auth.issue_code(text, text, bytea, bytea, text, integer),
  zuno_auth.code_salts(text),
  zuno_auth.verify_code(text, bytea[], bytea, bytea),
  zuno_auth.refresh_session(bytea, bytea, bytea),
  zuno_auth.pair_start(bytea, text, text, text, text, integer),
  zuno_auth.pair_poll(bytea, bytea),
  zuno_auth.verify_pairing(bytea, bytea, bytea)
  to anon;
grant execute on function zuno_auth.end_session(bytea, boolean), zuno_auth.begin_request(bytea),
  zuno_auth.pair_decide(text, boolean, text)
  to authenticated;
