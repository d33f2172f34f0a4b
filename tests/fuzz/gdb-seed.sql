-- The engine-made seed of the old-database fuzz target (tests/fuzz/README.md): a few rows of every kind the
-- reader handles, in as few pages as the catalog leaves. Run with isql-fb, then make the seed with gdb_fuzz_seed.
set sql dialect 3;
create database '/dev/shm/gdb-seed.fdb' user 'SYSDBA' page_size 4096 default character set NONE;
create table t (id integer, n numeric(15,2), d date, tm time, ts timestamp, f float, dp double precision,
  c char(5) character set win1254, v varchar(6000), u varchar(4) character set utf8, bt blob sub_type 1,
  bb blob sub_type 0, l boolean, twice computed by (id * 2));
insert into t values (1, 12.34, '2004-02-29', '13:45:56.1234', '2004-02-29 23:59:59', 1.5, -2.25, 'abc',
  'short', 'ğü', 'text blob', x'00FF', true);
insert into t (id, v) values (2, lpad('', 5000, 'AbCdEfGhIjKlMnOpQrStUvWxYz0123456789'));
insert into t (id, bt) values (3, lpad('', 10000, 'a blob over pages of its own '));
insert into t (id) values (4);
insert into t (id, v) values (5, lpad('', 300, 'x'));
create sequence g;
alter sequence g restart with 42;
commit;
alter table t add added integer default 7 not null;
commit;
update t set n = 99 where id = 1;
delete from t where id = 4;
commit;
set transaction no auto undo;
update t set n = -1 where id = 5;
insert into t (id) values (6);
rollback;
