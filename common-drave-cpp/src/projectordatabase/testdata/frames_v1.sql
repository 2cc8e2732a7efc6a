-- AccessoryFrame, newest layout.
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, IdFrameType INTEGER NOT NULL DEFAULT 1,
  StackMaxTableMount INTEGER, StackMaxCeilingMount INTEGER, StackHeight REAL);
INSERT INTO AccessoryFrame VALUES (101, 2, 2, NULL, NULL), (100, 1, 3, 2, 0.25);
