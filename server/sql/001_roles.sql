-- Roles that requests run under, and the one accessor of the signed-in user.
--
-- The HTTP layer logs in as zuno_authenticator, which holds no rights of its own (NOINHERIT),
-- and switches each transaction to anon (signed out) or authenticated (signed in). Neither of
-- these owns a table or bypasses row-level security. The signed-in user's id is set for the
-- transaction as the setting request.jwt.claim.sub and read only through auth.uid(), so the
-- sync schema runs unchanged on hosted backends that set the same claim.
do $$
begin
  if not exists (select from pg_roles where rolname = 'anon') then
    create role anon nologin nobypassrls;
  end if;
  if not exists (select from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin nobypassrls;
  end if;
  if not exists (select from pg_roles where rolname = 'zuno_authenticator') then
    create role zuno_authenticator login noinherit nobypassrls;
  end if;
  -- Owns the sign-in tables and the security-definer functions that reach them: a role that
  -- cannot log in and holds nothing else, so those functions run with no more than they need.
  if not exists (select from pg_roles where rolname = 'zuno_auth_owner') then
    create role zuno_auth_owner nologin nobypassrls;
  end if;
end
$$;

grant anon, authenticated to zuno_authenticator;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated;

-- Hosted backends already provide auth.uid(); it is only created where it is missing.
do $$
begin
  if not exists (select from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                 where n.nspname = 'auth' and p.proname = 'uid') then
    create function auth.uid() returns uuid
      language sql stable
      as $f$ select nullif(current_setting('request.jwt.claim.sub', true), '')::uuid $f$;
  end if;
end
$$;

grant execute on function auth.uid() to anon, authenticated, zuno_auth_owner;
grant usage on schema auth to zuno_auth_owner;
-- The migrating role hands objects to it, which takes membership.
grant zuno_auth_owner to current_user;
