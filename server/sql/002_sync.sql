-- The sync store of every account: key parameters, records, the aliases left by merges, and the
-- three functions the clients call. Everything runs as the calling user (security invoker) and
-- every table is guarded by row-level security on auth.uid(), so a function can only ever touch
-- the rows of the user who called it.

-- One row per account: the key parameters that let devices check a passphrase.
create table public.sync_keys (
  user_id uuid primary key default auth.uid(),
  salt text not null check (length(salt) between 1 and 256),
  iterations integer not null check (iterations between 1 and 100000000),
  verifier text not null check (length(verifier) between 1 and 256),
  created_at timestamptz not null default now()
);

-- The write position of an account. Every push and reset locks this row first, so the writes of
-- one account happen one after another and `seq` numbers are handed out in commit order: a pull
-- that has seen position n can never later find a commit below n.
create table public.sync_accounts (
  user_id uuid primary key default auth.uid(),
  last_seq bigint not null default 0,
  -- At least the size of the account's records as text (each push adds what it wrote), counted
  -- exactly again only when it passes the quota.
  stored_bytes bigint not null default 0
);

-- Every record of every kind, keyed per account by kind and record key. `seq` is the account
-- position of the last change of the row; `data` is the record as pulls return it (ids already
-- resolved through the aliases). Deletions stay as tombstones so that a late, older edit from
-- another device cannot bring a deleted thing back. `twin_key` is the lower-case name of a
-- profile or the fingerprint of a playlist, for finding a twin created on another device.
create table public.sync_records (
  user_id uuid not null,
  kind text not null,
  record_key text not null,
  seq bigint not null,
  updated_at bigint not null,
  deleted boolean not null default false,
  twin_key text,
  data jsonb not null,
  primary key (user_id, kind, record_key)
);
create index sync_records_by_seq on public.sync_records (user_id, seq);
create index sync_records_by_twin on public.sync_records (user_id, kind, twin_key)
  where twin_key is not null and not deleted;

-- Ids of profiles and playlists that were merged into a twin the service already held. A push
-- retried after its reply was lost gets the same answer, and records that still name the merged
-- id land on the twin.
create table public.sync_aliases (
  user_id uuid not null,
  kind text not null,
  alias_id text not null,
  target_id text not null,
  primary key (user_id, kind, alias_id)
);

alter table public.sync_keys enable row level security;
alter table public.sync_accounts enable row level security;
alter table public.sync_records enable row level security;
alter table public.sync_aliases enable row level security;
alter table public.sync_keys force row level security;
alter table public.sync_accounts force row level security;
alter table public.sync_records force row level security;
alter table public.sync_aliases force row level security;

create policy own_rows on public.sync_keys for all to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy own_rows on public.sync_accounts for all to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy own_rows on public.sync_records for all to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy own_rows on public.sync_aliases for all to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

revoke all on public.sync_keys, public.sync_accounts, public.sync_records, public.sync_aliases
  from public, anon;
grant select, insert, delete on public.sync_keys to authenticated;
grant select, insert, update on public.sync_accounts to authenticated;
grant select, insert, update, delete on public.sync_records to authenticated;
grant select, insert, delete on public.sync_aliases to authenticated;

-- Field readers for pushed records. A malformed record refuses the whole push (SQLSTATE ZS400,
-- whose message the HTTP layer passes on); nothing of it is stored.
create function public.sync_text(rec jsonb, field text, allow_empty boolean default false)
returns text language plpgsql immutable as $$
declare
  value text;
begin
  if jsonb_typeof(rec -> field) is distinct from 'string' then
    raise exception '"%" must be a text', field using errcode = 'ZS400';
  end if;
  value := rec ->> field;
  if (value = '' and not allow_empty) or length(value) > 2000 then
    raise exception '"%" has no valid value', field using errcode = 'ZS400';
  end if;
  return value;
end
$$;

create function public.sync_time(rec jsonb, field text) returns bigint
language plpgsql immutable as $$
begin
  if jsonb_typeof(rec -> field) is distinct from 'number' then
    raise exception '"%" must be a number', field using errcode = 'ZS400';
  end if;
  return round((rec ->> field)::numeric)::bigint;
end
$$;

create function public.sync_flag(rec jsonb, field text) returns boolean
language plpgsql immutable as $$
begin
  case coalesce(jsonb_typeof(rec -> field), 'null')
    when 'null' then return false;
    when 'boolean' then return (rec -> field)::boolean;
    else raise exception '"%" must be true or false', field using errcode = 'ZS400';
  end case;
end
$$;

-- A member that is absent or null, or of JSON type `kind` and at most `max_bytes` as text:
-- the free-form parts of a record (an avatar, a sealed payload, a settings object) are bounded
-- like the rest.
create function public.sync_sized(rec jsonb, field text, kind text, max_bytes integer)
returns jsonb language plpgsql immutable as $$
begin
  if coalesce(jsonb_typeof(rec -> field), 'null') not in ('null', kind) then
    raise exception '"%" must be a %', field, kind using errcode = 'ZS400';
  end if;
  if octet_length((rec -> field)::text) > max_bytes then
    raise exception '"%" is larger than % bytes', field, max_bytes using errcode = 'ZS400';
  end if;
  return rec -> field;
end
$$;

create function public.sync_list(changes jsonb, field text) returns setof jsonb
language plpgsql immutable as $$
declare
  element jsonb;
begin
  case coalesce(jsonb_typeof(changes -> field), 'null')
    when 'null' then return;
    when 'array' then null;
    else raise exception '"%" must be a list', field using errcode = 'ZS400';
  end case;
  for element in select value from jsonb_array_elements(changes -> field) loop
    if jsonb_typeof(element) <> 'object' then
      raise exception '"%" must hold objects', field using errcode = 'ZS400';
    end if;
    return next element;
  end loop;
end
$$;

-- The id a profile or playlist is known by: its twin's id when it was merged, else itself.
create function public.sync_resolve(account uuid, record_kind text, id text) returns text
language sql stable as $$
  select coalesce((select a.target_id from public.sync_aliases a
                   where a.user_id = account and a.kind = record_kind and a.alias_id = id), id)
$$;

-- Stores one record unless the stored one is newer: the later `updated_at` wins, at equal
-- times a tombstone beats an edit and otherwise the larger data text, so every order of
-- arrival ends with the same row. Returns true when the row took position `pos`.
-- The same record sent again (a retried push) changes nothing. A stale record moves the stored
-- winner to position `pos`, so the device that sent the stale one pulls the winner and converges.
create function public.sync_store(account uuid, record_kind text, key text, updated bigint,
                                  is_deleted boolean, twin text, body jsonb, pos bigint)
returns boolean language plpgsql as $$
declare
  stored public.sync_records%rowtype;
begin
  select * into stored from public.sync_records r
    where r.user_id = account and r.kind = record_kind and r.record_key = key;
  if not found then
    insert into public.sync_records (user_id, kind, record_key, seq, updated_at, deleted, twin_key, data)
      values (account, record_kind, key, pos, updated, is_deleted, twin, body);
    return true;
  end if;
  if stored.updated_at = updated and stored.deleted = is_deleted and stored.data = body then
    return false;
  end if;
  if (updated, is_deleted, body::text collate "C")
       > (stored.updated_at, stored.deleted, stored.data::text collate "C") then
    update public.sync_records r
      set seq = pos, updated_at = updated, deleted = is_deleted, twin_key = twin, data = body
      where r.user_id = account and r.kind = record_kind and r.record_key = key;
  else
    update public.sync_records r set seq = pos
      where r.user_id = account and r.kind = record_kind and r.record_key = key;
  end if;
  return true;
end
$$;

-- Checks a list of pushed records: absent or null, or an array of objects whose members named
-- in `texts` are non-empty texts, in `numbers` numbers, and in `flags` absent, null or booleans.
create function public.sync_check(changes jsonb, field text, texts text[], numbers text[], flags text[])
returns void language plpgsql stable as $$
declare
  bad text;
begin
  case coalesce(jsonb_typeof(changes -> field), 'null')
    when 'null' then return;
    when 'array' then null;
    else raise exception '"%" must be a list', field using errcode = 'ZS400';
  end case;
  if exists (select from jsonb_array_elements(changes -> field) e where jsonb_typeof(e) <> 'object') then
    raise exception '"%" must hold objects', field using errcode = 'ZS400';
  end if;
  -- One pass over the records finds the first member of the wrong type.
  select f.name into bad from jsonb_array_elements(changes -> field) e
    cross join lateral (
      select t as name from unnest(texts) t
        where jsonb_typeof(e -> t) is distinct from 'string' or e ->> t = '' or length(e ->> t) > 2000
      union all
      select n from unnest(numbers) n where jsonb_typeof(e -> n) is distinct from 'number'
      union all
      select b from unnest(flags) b where coalesce(jsonb_typeof(e -> b), 'null') not in ('null', 'boolean')
    ) f limit 1;
  if bad is not null then
    raise exception '"%" has no valid value', bad using errcode = 'ZS400';
  end if;
end
$$;

-- sync_store for a whole list at once, with the same outcome as storing the records one by one
-- in order. A key listed twice counts once: the later time, a tombstone at equal times, else the
-- later entry. The rows that change take the positions after
-- `pos` in list order, without gaps; returns the last position taken.
create function public.sync_store_all(account uuid, record_kind text, keys text[], times bigint[],
                                      flags boolean[], bodies jsonb[], pos bigint)
returns bigint language plpgsql as $$
declare
  written bigint;
begin
  if keys is null then
    return pos;
  end if;
  insert into public.sync_records as r (user_id, kind, record_key, seq, updated_at, deleted, twin_key, data)
  select account, record_kind, d.key, pos + row_number() over (order by d.ord),
         case when d.stale then d.stored_updated else d.updated end,
         case when d.stale then d.stored_deleted else d.is_deleted end,
         null,
         case when d.stale then d.stored_data else d.body end
  from (
    select i.*,
           s.record_key is not null
             and (i.updated, i.is_deleted, i.body::text collate "C")
                 <= (s.updated_at, s.deleted, s.data::text collate "C") as stale,
           s.record_key is not null and s.updated_at = i.updated and s.deleted = i.is_deleted
             and s.data = i.body as same,
           s.updated_at as stored_updated, s.deleted as stored_deleted, s.data as stored_data
    from (select distinct on (u.key) u.key, u.updated, u.is_deleted, u.body, u.ord
          from unnest(keys, times, flags, bodies) with ordinality as u(key, updated, is_deleted, body, ord)
          order by u.key, u.updated desc, u.is_deleted desc, u.ord desc) i
    left join public.sync_records s
      on s.user_id = account and s.kind = record_kind and s.record_key = i.key
  ) d
  where not d.same
  on conflict (user_id, kind, record_key) do update
    set seq = excluded.seq, updated_at = excluded.updated_at, deleted = excluded.deleted, data = excluded.data;
  get diagnostics written = row_count;
  return pos + written;
end
$$;

-- Locks the account's write position (creating it on first use) and returns it.
create function public.sync_lock_account(account uuid) returns bigint
language plpgsql as $$
declare
  pos bigint;
begin
  insert into public.sync_accounts (user_id) values (account) on conflict (user_id) do nothing;
  select a.last_seq into pos from public.sync_accounts a where a.user_id = account for update;
  return pos;
end
$$;

-- One push: an account push (profiles, playlists, settings) or a record push (progress,
-- favorites, preferences, sorting, profile_settings), or both at once. The reply maps each sent
-- profile and playlist id that was merged into a twin to the twin's id.
create function public.sync_push(changes jsonb) returns jsonb
language plpgsql as $$
declare
  account uuid := auth.uid();
  pos bigint;
  rec jsonb;
  sent text;
  held text;
  twin text;
  found_twin text;
  is_deleted boolean;
  updated bigint;
  playlist text;
  merged_profile_ids text[] := '{}';
  merged_profile_twins text[] := '{}';
  merged_playlist_ids text[] := '{}';
  merged_playlist_twins text[] := '{}';
  largest_list integer;
  all_records integer;
  start_pos bigint;
  stored bigint;
  list_name text;
  keys text[];
  times bigint[];
  flags boolean[];
  bodies jsonb[];
begin
  if account is null then
    raise exception 'not signed in' using errcode = 'ZS401';
  end if;
  if changes is null or jsonb_typeof(changes) <> 'object' then
    raise exception '"changes" must be an object' using errcode = 'ZS400';
  end if;
  -- The client sends a few hundred records at a time; far larger pushes only tie up the account.
  select coalesce(max(n), 0), coalesce(sum(n), 0) into largest_list, all_records
    from (select jsonb_array_length(changes -> l) as n
            from unnest(array['profiles', 'playlists', 'progress', 'favorites', 'preferences', 'sorting',
                              'profile_settings']) l
           where jsonb_typeof(changes -> l) = 'array') lists;
  if largest_list > 1000 or all_records > 5000 then
    raise exception 'A push holds at most 1000 records of a kind and 5000 in all' using errcode = 'ZS413';
  end if;
  pos := public.sync_lock_account(account);
  start_pos := pos;
  if not exists (select from public.sync_keys k
                 where k.user_id = account and k.verifier = changes ->> 'verifier') then
    raise exception 'sync_key_changed';
  end if;

  for rec in select * from public.sync_list(changes, 'profiles') loop
    sent := public.sync_text(rec, 'id');
    is_deleted := public.sync_flag(rec, 'deleted');
    updated := public.sync_time(rec, 'updated_at');
    twin := case when is_deleted then null
                 else lower(btrim(public.sync_text(rec, 'name', true), E' \t\r\n')) end;
    held := public.sync_resolve(account, 'profile', sent);
    if held = sent and twin is not null and not exists (
         select from public.sync_records r
         where r.user_id = account and r.kind = 'profile' and r.record_key = sent) then
      select r.record_key into found_twin from public.sync_records r
        where r.user_id = account and r.kind = 'profile' and r.twin_key = twin and not r.deleted
        order by r.seq limit 1;
      if found_twin is not null then
        insert into public.sync_aliases (user_id, kind, alias_id, target_id)
          values (account, 'profile', sent, found_twin);
        held := found_twin;
      end if;
    end if;
    if held <> sent then
      -- The twin keeps its own values: the sent record only learns its id. (A playlist's
      -- payload is sealed to the sent id and could not be opened under the twin's.)
      merged_profile_ids := array_append(merged_profile_ids, sent);
      merged_profile_twins := array_append(merged_profile_twins, held);
      continue;
    end if;
    if public.sync_store(account, 'profile', held, updated, is_deleted, twin,
         jsonb_build_object('id', held, 'name', rec -> 'name',
                            'avatar', coalesce(public.sync_sized(rec, 'avatar', 'number', 20), '0'),
                            'updated_at', updated, 'deleted', is_deleted),
         pos + 1) then
      pos := pos + 1;
    end if;
  end loop;

  for rec in select * from public.sync_list(changes, 'playlists') loop
    sent := public.sync_text(rec, 'id');
    is_deleted := public.sync_flag(rec, 'deleted');
    updated := public.sync_time(rec, 'updated_at');
    twin := case when is_deleted then null else public.sync_text(rec, 'fingerprint') end;
    if twin = '-' then
      twin := null;
    end if;
    held := public.sync_resolve(account, 'playlist', sent);
    if held = sent and twin is not null and not exists (
         select from public.sync_records r
         where r.user_id = account and r.kind = 'playlist' and r.record_key = sent) then
      select r.record_key into found_twin from public.sync_records r
        where r.user_id = account and r.kind = 'playlist' and r.twin_key = twin and not r.deleted
        order by r.seq limit 1;
      if found_twin is not null then
        insert into public.sync_aliases (user_id, kind, alias_id, target_id)
          values (account, 'playlist', sent, found_twin);
        held := found_twin;
      end if;
    end if;
    if held <> sent then
      -- The twin keeps its own values: the sent record only learns its id. (A playlist's
      -- payload is sealed to the sent id and could not be opened under the twin's.)
      merged_playlist_ids := array_append(merged_playlist_ids, sent);
      merged_playlist_twins := array_append(merged_playlist_twins, held);
      continue;
    end if;
    if public.sync_store(account, 'playlist', held, updated, is_deleted, twin,
         jsonb_build_object('id', held, 'fingerprint', coalesce(rec -> 'fingerprint', '"-"'),
                            'payload', coalesce(public.sync_sized(rec, 'payload', 'string', 65536), '""'),
                            'updated_at', updated, 'deleted', is_deleted),
         pos + 1) then
      pos := pos + 1;
    end if;
  end loop;

  if jsonb_typeof(changes -> 'settings') = 'object' then
    rec := changes -> 'settings';
    updated := public.sync_time(rec, 'updated_at');
    playlist := case when jsonb_typeof(rec -> 'active_playlist_id') = 'string'
                     then public.sync_resolve(account, 'playlist', public.sync_text(rec, 'active_playlist_id'))
                     end;
    if public.sync_store(account, 'settings', '', updated, false, null,
         jsonb_build_object('active_playlist_id', playlist, 'updated_at', updated), pos + 1) then
      pos := pos + 1;
    end if;
  elsif coalesce(jsonb_typeof(changes -> 'settings'), 'null') <> 'null' then
    raise exception '"settings" must be an object' using errcode = 'ZS400';
  end if;

  -- Record pushes carry the bulk of the traffic (hundreds of progress records at a time), so
  -- they are checked and stored a whole list at a time.
  perform public.sync_check(changes, 'progress', array['profile_id', 'playlist_id', 'content_ref', 'kind'],
                            array['position_ms', 'duration_ms', 'updated_at'], array[]::text[]);
  select array_agg(x.key order by x.o), array_agg(x.updated order by x.o),
         array_agg(false order by x.o), array_agg(x.body order by x.o)
    into keys, times, flags, bodies
    from (select t.o, jsonb_build_array(ids.profile, ids.playlist, t.e ->> 'content_ref', t.e ->> 'kind')::text as key,
                 round((t.e ->> 'updated_at')::numeric)::bigint as updated,
                 jsonb_build_object('profile_id', ids.profile, 'playlist_id', ids.playlist,
                                    'content_ref', t.e -> 'content_ref', 'kind', t.e -> 'kind',
                                    'position_ms', round((t.e ->> 'position_ms')::numeric)::bigint,
                                    'duration_ms', round((t.e ->> 'duration_ms')::numeric)::bigint,
                                    'updated_at', round((t.e ->> 'updated_at')::numeric)::bigint) as body
            from jsonb_array_elements(coalesce(changes -> 'progress', '[]')) with ordinality as t(e, o)
            cross join lateral (select coalesce(ap.target_id, t.e ->> 'profile_id') as profile,
                                       coalesce(al.target_id, t.e ->> 'playlist_id') as playlist
                                  from (select) one
                                  left join public.sync_aliases ap on ap.user_id = account and ap.kind = 'profile'
                                                                  and ap.alias_id = t.e ->> 'profile_id'
                                  left join public.sync_aliases al on al.user_id = account and al.kind = 'playlist'
                                                                  and al.alias_id = t.e ->> 'playlist_id') ids) x;
  pos := public.sync_store_all(account, 'progress', keys, times, flags, bodies, pos);

  perform public.sync_check(changes, 'favorites', array['profile_id', 'playlist_id', 'content_ref', 'kind'],
                            array['created_at', 'updated_at'], array['deleted']);
  select array_agg(x.key order by x.o), array_agg(x.updated order by x.o),
         array_agg(x.is_deleted order by x.o), array_agg(x.body order by x.o)
    into keys, times, flags, bodies
    from (select t.o, jsonb_build_array(ids.profile, ids.playlist, t.e ->> 'content_ref', t.e ->> 'kind')::text as key,
                 round((t.e ->> 'updated_at')::numeric)::bigint as updated,
                 coalesce((t.e ->> 'deleted')::boolean, false) as is_deleted,
                 jsonb_build_object('profile_id', ids.profile, 'playlist_id', ids.playlist,
                                    'content_ref', t.e -> 'content_ref', 'kind', t.e -> 'kind',
                                    'created_at', round((t.e ->> 'created_at')::numeric)::bigint,
                                    'updated_at', round((t.e ->> 'updated_at')::numeric)::bigint,
                                    'deleted', coalesce((t.e ->> 'deleted')::boolean, false)) as body
            from jsonb_array_elements(coalesce(changes -> 'favorites', '[]')) with ordinality as t(e, o)
            cross join lateral (select coalesce(ap.target_id, t.e ->> 'profile_id') as profile,
                                       coalesce(al.target_id, t.e ->> 'playlist_id') as playlist
                                  from (select) one
                                  left join public.sync_aliases ap on ap.user_id = account and ap.kind = 'profile'
                                                                  and ap.alias_id = t.e ->> 'profile_id'
                                  left join public.sync_aliases al on al.user_id = account and al.kind = 'playlist'
                                                                  and al.alias_id = t.e ->> 'playlist_id') ids) x;
  pos := public.sync_store_all(account, 'favorite', keys, times, flags, bodies, pos);

  foreach list_name in array array['preferences', 'sorting', 'profile_settings'] loop
    perform public.sync_check(changes, list_name, array['profile_id'], array['updated_at'], array[]::text[]);
    perform public.sync_sized(e, 'data', 'object', 65536)
      from jsonb_array_elements(coalesce(changes -> list_name, '[]')) e;
    select array_agg(x.profile order by x.o), array_agg(x.updated order by x.o),
           array_agg(false order by x.o), array_agg(x.body order by x.o)
      into keys, times, flags, bodies
      from (select t.o, ids.profile, round((t.e ->> 'updated_at')::numeric)::bigint as updated,
                   jsonb_build_object('profile_id', ids.profile, 'data', coalesce(t.e -> 'data', 'null'),
                                      'updated_at', round((t.e ->> 'updated_at')::numeric)::bigint) as body
              from jsonb_array_elements(coalesce(changes -> list_name, '[]')) with ordinality as t(e, o)
              cross join lateral (select coalesce(ap.target_id, t.e ->> 'profile_id') as profile
                                    from (select) one
                                    left join public.sync_aliases ap on ap.user_id = account and ap.kind = 'profile'
                                                                    and ap.alias_id = t.e ->> 'profile_id') ids) x;
    pos := public.sync_store_all(account, list_name, keys, times, flags, bodies, pos);
  end loop;

  -- Every stored row holds its own position, so an account that never wrote past the quota
  -- cannot hold more rows than that, and only larger ones are counted.
  if pos > 100000 and (select count(*) from (select from public.sync_records r where r.user_id = account
                                              limit 100001) held_rows) > 100000 then
    raise exception 'The account holds the most records it may (100000)' using errcode = 'ZS413';
  end if;
  select a.stored_bytes + coalesce((select sum(octet_length(r.data::text)) from public.sync_records r
                                    where r.user_id = account and r.seq > start_pos), 0)
    into stored from public.sync_accounts a where a.user_id = account;
  if stored > 268435456 then
    select coalesce(sum(octet_length(r.data::text)), 0) into stored from public.sync_records r where r.user_id = account;
    if stored > 268435456 then
      raise exception 'The account holds the most data it may (256 MiB)' using errcode = 'ZS413';
    end if;
  end if;
  update public.sync_accounts a set last_seq = pos, stored_bytes = stored where a.user_id = account;
  -- The merge maps are built once from the ids collected in the loops.
  return jsonb_build_object('profiles', jsonb_object(merged_profile_ids, merged_profile_twins),
                            'playlists', jsonb_object(merged_playlist_ids, merged_playlist_twins));
end
$$;

-- The account's records changed after position `since`, in position order, at most `max_rows`
-- (and never more than 500) per call, and no more than about 4 MiB of records (at least one);
-- "cursor" is the position to ask from next time and "more" tells whether rows are waiting
-- beyond it.
create function public.sync_pull(since bigint default 0, max_rows integer default 500) returns jsonb
language plpgsql stable as $$
declare
  account uuid := auth.uid();
  page_size integer := least(greatest(coalesce(max_rows, 500), 1), 500);
  start bigint := greatest(coalesce(since, 0), 0);
  reply jsonb;
  settings jsonb;
begin
  if account is null then
    raise exception 'not signed in' using errcode = 'ZS401';
  end if;
  with page as (
    select r.kind, r.seq, r.data, sum(r.bytes) over (order by r.seq) - r.bytes as before
    from (select r.kind, r.seq, r.data, octet_length(r.data::text) as bytes from public.sync_records r
          where r.user_id = account and r.seq > start
          order by r.seq limit page_size + 1) r
  ), taken as (
    select * from page where before < 4194304 order by seq limit page_size
  )
  select jsonb_build_object(
      'verifier', (select k.verifier from public.sync_keys k where k.user_id = account),
      'cursor', coalesce((select max(seq) from taken), start),
      'more', (select count(*) from page) > (select count(*) from taken),
      'profiles', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'profile'), '[]'),
      'playlists', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'playlist'), '[]'),
      'progress', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'progress'), '[]'),
      'favorites', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'favorite'), '[]'),
      'preferences', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'preferences'), '[]'),
      'sorting', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'sorting'), '[]'),
      'profile_settings', coalesce((select jsonb_agg(data order by seq) from taken where kind = 'profile_settings'), '[]')),
    (select data from taken where kind = 'settings')
    into reply, settings;
  if settings is not null then
    reply := reply || jsonb_build_object('settings', settings);
  end if;
  return reply;
end
$$;

-- Erases the account's key parameters, records and aliases. The write position is kept, so
-- positions never repeat for an account.
create function public.sync_reset() returns jsonb
language plpgsql as $$
declare
  account uuid := auth.uid();
begin
  if account is null then
    raise exception 'not signed in' using errcode = 'ZS401';
  end if;
  perform public.sync_lock_account(account);
  update public.sync_accounts a set stored_bytes = 0 where a.user_id = account;
  delete from public.sync_records r where r.user_id = account;
  delete from public.sync_aliases a where a.user_id = account;
  delete from public.sync_keys k where k.user_id = account;
  return jsonb_build_object('reset', true);
end
$$;

revoke execute on function
  public.sync_text(jsonb, text, boolean), public.sync_time(jsonb, text), public.sync_flag(jsonb, text),
  public.sync_list(jsonb, text), public.sync_sized(jsonb, text, text, integer), public.sync_resolve(uuid, text, text),
  public.sync_store(uuid, text, text, bigint, boolean, text, jsonb, bigint),
  public.sync_check(jsonb, text, text[], text[], text[]),
  public.sync_store_all(uuid, text, text[], bigint[], boolean[], jsonb[], bigint),
  public.sync_lock_account(uuid), public.sync_push(jsonb), public.sync_pull(bigint, integer),
  public.sync_reset()
  from public, anon;
grant execute on function
  public.sync_text(jsonb, text, boolean), public.sync_time(jsonb, text), public.sync_flag(jsonb, text),
  public.sync_list(jsonb, text), public.sync_sized(jsonb, text, text, integer), public.sync_resolve(uuid, text, text),
  public.sync_store(uuid, text, text, bigint, boolean, text, jsonb, bigint),
  public.sync_check(jsonb, text, text[], text[], text[]),
  public.sync_store_all(uuid, text, text[], bigint[], boolean[], jsonb[], bigint),
  public.sync_lock_account(uuid), public.sync_push(jsonb), public.sync_pull(bigint, integer),
  public.sync_reset()
  to authenticated;
