-- AccessoryFrame with a frame type id and one stack maximum.
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, IdFrameType INTEGER, StackMax INTEGER,
  StackHeight REAL);
INSERT INTO AccessoryFrame VALUES (101, 2, NULL, NULL), (100, 1, 3, 0.25);
